//! run nil
// not checked with fpc: host classes come from the runner's host set (README.md)
// Reading a property through nil is a run error.
var
  c;

c := nil;
WriteLn(c.Value);
