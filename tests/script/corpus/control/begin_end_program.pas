//> 6
//> done
// A script may be written as declarations followed by a begin..end. main block.
var
  i, f: Integer;

function Twice(n: Integer): Integer;
begin
  Result := n * 2;
end;

begin
  f := 0;
  for i := 1 to 3 do
    f := f + i;
  WriteLn(f);
  if Twice(f) = 12 then
    WriteLn('done');
end.
