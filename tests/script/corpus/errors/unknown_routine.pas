//! compile Undeclared identifier: 'Frobnicate'
// not checked with fpc: the compile error texts are this engine's
// Calling a routine that does not exist fails to compile.
Frobnicate(1);
