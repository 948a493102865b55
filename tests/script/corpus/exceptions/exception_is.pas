//> True
// The caught object is an Exception for is.
try
  raise Exception.Create('x');
except
  on E: Exception do
    WriteLn(E is Exception);
end;
