//! run freed
// not checked with fpc: host classes come from the runner's host set (README.md)
// with over a freed object fails when it starts.
var
  c: TCounter;

c := TCounter.Create(1);
c.Free;
with c do
  Value := 2;
