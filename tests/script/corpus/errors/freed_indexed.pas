//! run freed
// not checked with fpc: host classes come from the runner's host set (README.md)
// The default indexed property of a freed object is a run error.
var
  c;

c := TCounter.Create(1);
c.Add(2);
c.Free;
WriteLn(c[0]);
