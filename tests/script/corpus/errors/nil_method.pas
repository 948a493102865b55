//! run nil
// not checked with fpc: host classes come from the runner's host set (README.md)
// Calling a method through nil is a run error, never a crash.
var
  c;

c := nil;
c.Add(1);
