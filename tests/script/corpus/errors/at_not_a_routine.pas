//! compile Routine expected after '@': 'x'
// not checked with fpc: the compile error texts are this engine's
// @ takes one of the script's routines.
var
  x: Integer;

WriteLn(@x);
