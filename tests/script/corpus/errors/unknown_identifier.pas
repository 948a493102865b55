//! compile Undeclared identifier: 'Totl'
// not checked with fpc: the compile error texts are this engine's
// Reading a name that was never declared fails to compile.
var
  Total: Integer;

Total := 1;
WriteLn(Totl);
