//> released
//> 42
// A finally block in a function runs before the caller sees the result.
function Work: Integer;
begin
  try
    Result := 42;
  finally
    WriteLn('released');
  end;
end;

WriteLn(Work);
