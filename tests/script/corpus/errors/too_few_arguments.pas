//! compile Not enough actual parameters
// not checked with fpc: the compile error texts are this engine's
// Calling a script routine with too few arguments fails to compile.
function Add(a, b: Integer): Integer;
begin
  Result := a + b;
end;

WriteLn(Add(1));
