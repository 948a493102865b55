//> True
//> False
//> True
// Comparisons bind loosest: they need parentheses when joined with and/or.
var
  a, b: Integer;

a := 1;
b := 5;
WriteLn((a < b) and (b < 10));
WriteLn((a > b) or (b > 10));
WriteLn(a + 4 = b);
