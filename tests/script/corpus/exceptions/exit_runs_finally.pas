//> finally
//> 1
// Exit inside try..finally still runs the finally block.
function F: Integer;
begin
  Result := 0;
  try
    Result := 1;
    Exit;
  finally
    WriteLn('finally');
  end;
  Result := 2;
end;

WriteLn(F);
