//> 1
//! run freed
// not checked with fpc: host classes come from the runner's host set (README.md)
// Calling a method of a freed host object is a run error, never a crash.
var
  c;

c := TCounter.Create(1);
WriteLn(c.Value);
c.Free;
c.Add(1);
