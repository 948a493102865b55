//> 2 1
//> b a
// var parameters let a routine change the caller's variables.
procedure SwapI(var a, b: Integer);
var
  t: Integer;
begin
  t := a;
  a := b;
  b := t;
end;

procedure SwapS(var a, b: string);
var
  t: string;
begin
  t := a;
  a := b;
  b := t;
end;

var
  x, y: Integer;
  s, u: string;

x := 1;
y := 2;
SwapI(x, y);
WriteLn(x, ' ', y);
s := 'a';
u := 'b';
SwapS(s, u);
WriteLn(s, ' ', u);
