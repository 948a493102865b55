//> -5
//> 5
//> 5
//> -2.5
//> 4
// Unary minus and plus on variables and expressions.
var
  x: Integer;
  r: Double;

x := 5;
WriteLn(-x);
WriteLn(-(-x));
WriteLn(-x + 10);
r := 2.5;
WriteLn(-r);
WriteLn(+4);
