//> caught
//> go on
// not checked with fpc: host classes come from the runner's host set (README.md)
// The error of using a freed object is an exception the script can catch.
var
  c;

c := TCounter.Create(1);
c.Free;
try
  c.Add(1);
except
  WriteLn('caught');
end;
WriteLn('go on');
