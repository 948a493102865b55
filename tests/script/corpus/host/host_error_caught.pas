//> Index out of range: 5
//> 1
// not checked with fpc: host classes come from the runner's host set (README.md)
// An error raised by a host method is a script exception with the host's message.
var
  c;

c := TCounter.Create(0);
c.Add(1);
try
  WriteLn(c[5]);
except
  on E: Exception do
    WriteLn(E.Message);
end;
WriteLn(c[0]);
c.Free;
