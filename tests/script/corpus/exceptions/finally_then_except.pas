//> body
//> finally
//> except boom
// An exception runs the inner finally before reaching the outer except.
try
  try
    WriteLn('body');
    raise Exception.Create('boom');
  finally
    WriteLn('finally');
  end;
  WriteLn('not reached');
except
  on E: Exception do
    WriteLn('except ', E.Message);
end;
