//@ unit MathUtil=mathutil.pas
//> 10
//> 3
// not checked with fpc: script units are declaration files brought in by uses
// A unit's members can be named through the unit: MathUtil.Twice.
uses MathUtil;

WriteLn(MathUtil.Twice(5));
WriteLn(MathUtil.Factor);
