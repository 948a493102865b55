//! run freed
// with over a freed object fails when it starts.
var
  c: TCounter;

c := TCounter.Create(1);
c.Free;
with c do
  Value := 2;
