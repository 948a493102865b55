//! run index out of bounds
// not checked with fpc: Free Pascal words the message as "Range check error"
// Writing past the bounds of a variant array is a run error.
var
  a: Variant;

a := VarArrayCreate([0, 2], varVariant);
a[2] := 1;
a[3] := 1;
