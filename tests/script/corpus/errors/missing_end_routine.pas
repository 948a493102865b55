//! compile 'end' expected
// not checked with fpc: the compile error texts are this engine's
// A routine body without its end fails to compile.
function F: Integer;
begin
  Result := 1;

WriteLn(F);
