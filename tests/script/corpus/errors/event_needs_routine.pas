//! run Routine expected for event
// A host event takes a routine reference or nil, nothing else.
var
  c: TCounter;

c := TCounter.Create(1);
c.OnChange := 5;
