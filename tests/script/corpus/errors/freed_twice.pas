//! run freed
// not checked with fpc: host classes come from the runner's host set (README.md)
// Freeing an object a second time is a run error.
var
  c;

c := TCounter.Create(1);
c.Free;
c.Free;
