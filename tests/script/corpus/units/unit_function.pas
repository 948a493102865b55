//@ unit MathUtil=mathutil.pas
//> 8
//> 6
// not checked with fpc as written: script units are declaration files (written as Delphi units, the same calls give this output)
// Routines of a used unit are called by their plain names.
uses MathUtil;

WriteLn(Twice(4));
WriteLn(Triple(2));
