//> caught boom
//> after
// on E: Exception do catches a raised exception and reads its message.
try
  raise Exception.Create('boom');
except
  on E: Exception do
    WriteLn('caught ', E.Message);
end;
WriteLn('after');
