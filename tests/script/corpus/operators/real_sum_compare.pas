//> False
//> True
// Comparison works on the exact doubles, not on their printed text.
var
  a, b: Double;

a := 0.1;
b := 0.2;
WriteLn(a + b = 0.3);
WriteLn(Abs(a + b - 0.3) < 1e-9);
