//> cba
//> 3
// Locals of a recursive routine are separate per call.
function Rev(const s: string): string;
var
  head: string;
begin
  if Length(s) <= 1 then
    Result := s
  else
  begin
    head := Copy(s, 1, 1);
    Result := Rev(Copy(s, 2, Length(s) - 1)) + head;
  end;
end;

function Depth(n: Integer): Integer;
var
  mine: Integer;
begin
  mine := n;
  if n > 0 then
    Depth(n - 1);
  Result := mine;
end;

WriteLn(Rev('abc'));
WriteLn(Depth(3));
