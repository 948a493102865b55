//> 2
// "with" over a host object runs its body against the object.
var
  c;

c := TCounter.Create(1);
with c do
  Add(1);
WriteLn(c.Value);
