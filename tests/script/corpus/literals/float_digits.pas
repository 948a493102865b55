//> 0.333333333333333
//> 0.666666666666667
//> 123456789012345
//> 1.23456789012346E15
//> 0.0001
// A double prints with at most 15 significant digits, rounded.
var
  x: Double;

x := 1;
WriteLn(x / 3);
WriteLn(x * 2 / 3);
WriteLn(123456789012345.0);
WriteLn(1234567890123456.0);
WriteLn(0.0001);
