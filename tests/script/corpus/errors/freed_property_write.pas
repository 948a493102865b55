//! run freed
// not checked with fpc: host classes come from the runner's host set (README.md)
// Writing a property of a freed object is a run error.
var
  c;

c := TCounter.Create(1);
c.Free;
c.Value := 5;
