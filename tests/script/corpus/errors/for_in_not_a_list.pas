//! run Invalid variant operation
// not checked with fpc: for ... in over an untyped value is the script's
// for ... in over a number fails when run.
var
  x: Variant;

for x in 5 do
  WriteLn(x);
