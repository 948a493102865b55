//! compile Routine expected after '@': 'x'
// @ takes one of the script's routines.
var
  x: Integer;

WriteLn(@x);
