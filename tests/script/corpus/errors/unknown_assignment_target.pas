//! compile Undeclared identifier: 'count'
// not checked with fpc: the compile error texts are this engine's
// Assigning to an undeclared name fails to compile: variables are never created implicitly.
var
  total: Integer;

total := 0;
count := 1;
