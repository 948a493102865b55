//> inner finally
//> outer finally
//> caught
// Nested finally blocks run from the inside out as the exception passes.
try
  try
    try
      raise Exception.Create('x');
    finally
      WriteLn('inner finally');
    end;
  finally
    WriteLn('outer finally');
  end;
except
  WriteLn('caught');
end;
