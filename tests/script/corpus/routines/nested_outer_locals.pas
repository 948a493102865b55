//> 6
//> 16
// A nested routine reads and writes its enclosing routine's locals and parameters.
function Total(n: Integer): Integer;
var
  sum: Integer;

  procedure AddUpTo(k: Integer);
  begin
    sum := sum + k;
    n := n - 1;
  end;

begin
  sum := 0;
  while n > 0 do
    AddUpTo(n);
  Result := sum;
end;

function Scale(x: Integer): Integer;
  function Twice: Integer;
  begin
    Result := x * 2;
  end;
begin
  x := x * 4;
  Result := Twice;
end;

WriteLn(Total(3));
WriteLn(Scale(2));
