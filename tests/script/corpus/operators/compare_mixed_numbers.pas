//> True
//> True
//> False
//> True
//> True
// Integers and doubles compare by value.
WriteLn(3 = 3.0);
WriteLn(2 < 2.5);
WriteLn(3 <> 3.0);
WriteLn(2.5 >= 2);
WriteLn(7 / 2 > 3);
