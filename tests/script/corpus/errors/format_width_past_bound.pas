//> before
//! run Out of memory: string too long
// not checked with fpc: the string bound is the engine's own (Free Pascal tries to build 2 GB)
// A Format width past the engine's string bound ends the run at once, with no text built.
WriteLn('before');
WriteLn(Format('%2147483647d', [1]));
