//> 5
//> 1
//> 2
// A local variable hides a global of the same name; without one the routine sees the global.
var
  x: Integer;

procedure WithLocal;
var
  x: Integer;
begin
  x := 5;
  WriteLn(x);
end;

procedure WithoutLocal;
begin
  x := x + 1;
end;

x := 1;
WithLocal;
WriteLn(x);
WithoutLocal;
WriteLn(x);
