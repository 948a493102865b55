//! compile Undeclared identifier: 'nope'
// not checked with fpc: the compile error texts are this engine's
// Names are resolved before running: an error inside a routine that is never called still fails.
procedure Unused;
begin
  WriteLn(nope);
end;

WriteLn('main');
