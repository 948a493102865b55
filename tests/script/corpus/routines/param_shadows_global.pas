//> 20
//> 3
// A parameter hides a global of the same name.
var
  n: Integer;

function Twice(n: Integer): Integer;
begin
  Result := n * 2;
end;

n := 3;
WriteLn(Twice(10));
WriteLn(n);
