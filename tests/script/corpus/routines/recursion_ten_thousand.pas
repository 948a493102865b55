//> 9999
// A script may recurse 10 000 calls deep (Depth(9999) down to Depth(0)).
function Depth(n: Integer): Integer;
begin
  if n = 0 then
    Result := 0
  else
    Result := 1 + Depth(n - 1);
end;

begin
  WriteLn(Depth(9999));
end.
