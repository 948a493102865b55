//! run Out of memory: string too long
// not checked with fpc: the string bound is the engine's own
// A Format width too large for any integer is read as a width past the bound, not wrapped.
WriteLn(Format('[%99999999999999999999d]', [1]));
