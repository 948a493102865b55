//@ unit MathUtil=mathutil.pas
//> 10
//> 3
// not checked with fpc as written: script units are declaration files (written as Delphi units, the same calls give this output)
// A unit's members can be named through the unit: MathUtil.Twice.
uses MathUtil;

WriteLn(MathUtil.Twice(5));
WriteLn(MathUtil.Factor);
