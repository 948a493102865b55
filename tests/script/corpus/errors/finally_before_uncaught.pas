//> finally
//! run boom
// finally blocks run before an uncaught exception ends the run.
try
  raise Exception.Create('boom');
finally
  WriteLn('finally');
end;
