//> 2 1
//> b a
// not checked with fpc: an untyped var parameter swaps values of any kind
procedure Swap(var a, b);
var
  t;
begin
  t := a;
  a := b;
  b := t;
end;

var
  x, y;

x := 1;
y := 2;
Swap(x, y);
WriteLn(x, ' ', y);
x := 'a';
y := 'b';
Swap(x, y);
WriteLn(x, ' ', y);
