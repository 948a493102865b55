//> seen boom
//! run boom
// A handler that raises again lets the exception end the run.
try
  raise Exception.Create('boom');
except
  on E: Exception do
  begin
    WriteLn('seen ', E.Message);
    raise;
  end;
end;
