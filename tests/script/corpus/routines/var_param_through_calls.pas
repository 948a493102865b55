//> 3
// A var parameter passed on as var reaches the original variable.
procedure Inner(var n: Integer);
begin
  n := n + 1;
end;

procedure Outer(var n: Integer);
begin
  Inner(n);
  Inner(n);
end;

var
  x: Integer;

x := 1;
Outer(x);
WriteLn(x);
