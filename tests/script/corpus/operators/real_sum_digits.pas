//> 0.3
//> 0.7
//> 1
// Sums with binary rounding error print rounded to 15 significant digits.
var
  a, b: Double;

a := 0.1;
b := 0.2;
WriteLn(a + b);
WriteLn(a * 7);
WriteLn(a + a + a + a + a + a + a + a + a + a);
