//> 7
// A variable passed twice as var is one variable seen under two names.
procedure AddBoth(var a, b: Integer);
begin
  a := a + 1;
  b := b + 1;
end;

var
  x: Integer;

x := 5;
AddBoth(x, x);
WriteLn(x);
