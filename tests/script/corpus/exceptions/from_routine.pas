//> level 2
//> cleanup 1
//> caught deep
// An exception raised in a called routine passes through its callers, running their finally blocks.
procedure Level2;
begin
  WriteLn('level 2');
  raise Exception.Create('deep');
end;

procedure Level1;
begin
  try
    Level2;
    WriteLn('not reached');
  finally
    WriteLn('cleanup 1');
  end;
end;

try
  Level1;
except
  on E: Exception do
    WriteLn('caught ', E.Message);
end;
