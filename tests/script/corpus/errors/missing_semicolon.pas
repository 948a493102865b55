//! compile ';' expected
// not checked with fpc: the compile error texts are this engine's
// Two statements without a separating semicolon fail to compile.
var
  x, y: Integer;

x := 1
y := 2;
