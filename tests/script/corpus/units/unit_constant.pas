//@ unit MathUtil=mathutil.pas
//> 3
//> 30
// not checked with fpc as written: script units are declaration files (written as Delphi units, the same calls give this output)
// Constants of a used unit are visible to the script.
uses MathUtil;

WriteLn(Factor);
WriteLn(Factor * 10);
