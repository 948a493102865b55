//> handled
// A bare except block catches any exception.
try
  raise Exception.Create('x');
except
  WriteLn('handled');
end;
