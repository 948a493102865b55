//> 13
// A routine calls another routine declared before it.
function Sq(n: Integer): Integer;
begin
  Result := n * n;
end;

function SumSq(a, b: Integer): Integer;
begin
  Result := Sq(a) + Sq(b);
end;

WriteLn(SumSq(2, 3));
