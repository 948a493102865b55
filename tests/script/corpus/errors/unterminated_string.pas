//! compile Unterminated string
// not checked with fpc: the compile error texts are this engine's
// A string literal that is not closed on its line fails to compile.
WriteLn('abc);
WriteLn('def');
