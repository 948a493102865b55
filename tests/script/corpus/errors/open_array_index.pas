//> 2
//! run index out of bounds
// not checked with fpc: open-array literals are the script's
// Reading past the end of an array literal is a run error, never a crash.
var
  a;

a := [1, 2];
WriteLn(a[1]);
WriteLn(a[2]);
