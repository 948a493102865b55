//> inner boom
//> outer boom
// A bare raise in a handler passes the same exception on.
try
  try
    raise Exception.Create('boom');
  except
    on E: Exception do
    begin
      WriteLn('inner ', E.Message);
      raise;
    end;
  end;
except
  on E: Exception do
    WriteLn('outer ', E.Message);
end;
