//> ok
//! run line 10,
// not checked with fpc: the position in a run error is this engine's
// A run error names the line of the statement that failed (header lines count).
var
  x: Integer;

x := 0;
WriteLn('ok');
WriteLn(5 div x);
