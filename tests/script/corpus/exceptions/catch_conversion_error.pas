//> not a number
//> 3
// A conversion error from the runtime library is caught like a raised exception.
var
  n: Integer;

n := 3;
try
  n := StrToInt('abc');
except
  WriteLn('not a number');
end;
WriteLn(n);
