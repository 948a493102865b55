//! run Undeclared identifier: 'Missing'
// not checked with fpc: host classes come from the runner's host set (README.md)
// A name inside with that neither the object nor the script has fails when run.
var
  c: TCounter;

c := TCounter.Create(1);
with c do
  Missing := 2;
