//> 3
// not checked with fpc: host classes come from the runner's host set (README.md)
// A variable whose object was freed can take a new object.
var
  c;

c := TCounter.Create(1);
c.Free;
c := TCounter.Create(3);
WriteLn(c.Value);
c.Free;
