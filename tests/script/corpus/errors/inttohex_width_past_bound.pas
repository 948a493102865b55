//! run Out of memory: string too long
// not checked with fpc: the string bound is the engine's own
// IntToHex with a width past the engine's string bound ends the run, with no text built.
WriteLn(IntToHex(255, 2000000000));
