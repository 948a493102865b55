//! compile line 9, column 13
// not checked with fpc: the compile error texts are this engine's
// A compile error names the line and column of the offending token (header lines count).
var
  x: Integer;

x := 1;
WriteLn(x);
WriteLn(x + y);
