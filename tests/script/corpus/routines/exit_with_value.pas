//> negative
//> zero
//> positive
// Exit(value) sets the result and leaves, also from inside loops.
function Sign(n: Integer): string;
var
  i: Integer;
begin
  for i := 1 to 3 do
  begin
    if n < 0 then
      Exit('negative');
    if n = 0 then
      Exit('zero');
  end;
  Result := 'positive';
end;

WriteLn(Sign(-4));
WriteLn(Sign(0));
WriteLn(Sign(9));
