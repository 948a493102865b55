//! compile 'then' expected
// not checked with fpc: the compile error texts are this engine's
// An if without then fails to compile.
var
  x: Integer;

x := 2;
if x > 1 WriteLn('big');
