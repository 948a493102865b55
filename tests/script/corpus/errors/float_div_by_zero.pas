//! run Floating point division by zero
// not checked with fpc: Free Pascal's message lacks "Floating point"
// / by zero is an error, not an infinity.
var
  x: Double;

x := 0;
WriteLn(1 / x);
