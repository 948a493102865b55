//! compile Illegal character
// not checked with fpc: the compile error texts are this engine's
// A character that starts no token fails to compile.
var
  x: Integer;

x := 3 ? 4;
