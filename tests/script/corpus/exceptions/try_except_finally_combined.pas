//> handled x
//> finally
//> after
// try..except inside try..finally: the handler runs, then the finally block.
try
  try
    raise Exception.Create('x');
  except
    on E: Exception do
      WriteLn('handled ', E.Message);
  end;
finally
  WriteLn('finally');
end;
WriteLn('after');
