//> 7 x 2.50
// not checked with fpc: Format takes the values of untyped variables by their kinds
var
  n, s, r;

n := 7;
s := 'x';
r := 2.5;
WriteLn(Format('%d %s %.2f', [n, s, r]));
