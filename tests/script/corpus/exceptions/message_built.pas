//> bad value 42
// The message of a raised exception can be any string expression.
var
  n: Integer;

n := 42;
try
  raise Exception.Create(Format('bad %s %d', ['value', n]));
except
  on E: Exception do
    WriteLn(E.Message);
end;
