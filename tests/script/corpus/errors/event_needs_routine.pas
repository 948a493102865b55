//! run Routine expected for event
// not checked with fpc: host classes come from the runner's host set (README.md)
// A host event takes a routine reference or nil, nothing else.
var
  c: TCounter;

c := TCounter.Create(1);
c.OnChange := 5;
