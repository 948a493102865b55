//! compile Undeclared identifier: 'Missing'
// not checked with fpc: the compile error texts are this engine's
// A compile error anywhere means no statement runs, not even those before it.
WriteLn('first');
WriteLn(Missing);
