//> one
//> caught
// Statements after a raise in the same block do not run.
try
  WriteLn('one');
  raise Exception.Create('stop');
  WriteLn('two');
except
  WriteLn('caught');
end;
