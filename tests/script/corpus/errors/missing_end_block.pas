//! compile 'end' expected
// not checked with fpc: the compile error texts are this engine's
// A begin without its end fails to compile.
if True then
begin
  WriteLn('a');
