//@ unit MathUtil=mathutil.pas
//> 8
//> 6
// not checked with fpc: script units are declaration files brought in by uses
// Routines of a used unit are called by their plain names.
uses MathUtil;

WriteLn(Twice(4));
WriteLn(Triple(2));
