//> 3.5
//> 2
//> 0.25
//> 4.5
// Integer / integer gives a double, even when the division is exact.
var
  x: Double;

WriteLn(7 / 2);
WriteLn(6 / 3);
WriteLn(1 / 4);
x := 6 / 4;
WriteLn(x * 3);
