//! compile at line 4, column 20
// not checked with fpc: Free Pascal refuses it too, with its own words (Incompatible types)
// A typed constant whose value the type cannot take is a compile error, never an abort.
const c: Boolean = '-';

WriteLn(c);
