//> 42
//> 43
// not checked with fpc: host classes come from the runner's host set (README.md)
// Writing a property goes to the host object.
var
  c;

c := TCounter.Create(0);
c.Value := 42;
WriteLn(c.Value);
c.Add(1);
WriteLn(c.Value);
c.Free;
