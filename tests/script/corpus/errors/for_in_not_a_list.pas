//! run Invalid variant operation
// for ... in over a number fails when run.
var
  x: Variant;

for x in 5 do
  WriteLn(x);
