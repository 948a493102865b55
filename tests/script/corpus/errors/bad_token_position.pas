//! compile line 7, column 8
// not checked with fpc: the compile error texts are this engine's
// The position of an illegal character is reported.
var
  x: Integer;

x := 3 ? 4;
