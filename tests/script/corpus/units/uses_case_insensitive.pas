//@ unit MathUtil=mathutil.pas
//> 4
//> 9
// not checked with fpc: script units are declaration files brought in by uses
// The unit name in uses and the names of its members ignore letter case.
uses mathutil;

WriteLn(TWICE(2));
WriteLn(MATHUTIL.triple(3));
