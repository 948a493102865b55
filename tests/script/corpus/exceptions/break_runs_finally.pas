//> pass 1
//> finally 1
//> pass 2
//> finally 2
//> end 2
// break and continue inside try..finally run the finally block.
var
  i: Integer;

for i := 1 to 5 do
begin
  try
    WriteLn('pass ', i);
    if i = 1 then
      Continue;
    if i = 2 then
      Break;
  finally
    WriteLn('finally ', i);
  end;
end;
WriteLn('end ', i);
