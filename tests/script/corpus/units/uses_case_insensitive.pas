//@ unit MathUtil=mathutil.pas
//> 4
//> 9
// not checked with fpc as written: script units are declaration files (written as Delphi units, the same calls give this output)
// The unit name in uses and the names of its members ignore letter case.
uses mathutil;

WriteLn(TWICE(2));
WriteLn(MATHUTIL.triple(3));
