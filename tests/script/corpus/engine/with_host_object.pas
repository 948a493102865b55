//> 2
// not checked with fpc: host classes come from the runner's host set (README.md)
// "with" over a host object runs its body against the object.
var
  c;

c := TCounter.Create(1);
with c do
  Add(1);
WriteLn(c.Value);
