//! compile NoSuchUnit
// not checked with fpc: the compile error texts are this engine's
// uses of a unit that is not there fails to compile and names the unit.
uses NoSuchUnit;

WriteLn('x');
