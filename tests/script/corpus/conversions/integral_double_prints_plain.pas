//> 2
//> 1000
//> -3
//> 100000000000000
// A double with no fraction prints like an integer, up to 15 digits.
WriteLn(2.0);
WriteLn(1e3);
WriteLn(-3.0);
WriteLn(1e14);
