//! compile Too many actual parameters
// not checked with fpc: the compile error texts are this engine's
// Calling a script routine with too many arguments fails to compile.
procedure Show(a: Integer);
begin
  WriteLn(a);
end;

Show(1, 2);
