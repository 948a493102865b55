//! run freed
// not checked with fpc: host classes come from the runner's host set (README.md)
// A second variable holding a freed object sees it freed too.
var
  c, d;

c := TCounter.Create(1);
d := c;
c.Free;
WriteLn(d.Value);
