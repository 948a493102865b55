//! run index out of bounds
// not checked with fpc: open-array literals are the script's
// A negative index is out of bounds too.
var
  a;

a := [1, 2];
WriteLn(a[-1]);
