//> first
//> second
// A new exception raised in a handler replaces the one being handled.
try
  try
    raise Exception.Create('first');
  except
    on E: Exception do
    begin
      WriteLn(E.Message);
      raise Exception.Create('second');
    end;
  end;
except
  on E: Exception do
    WriteLn(E.Message);
end;
