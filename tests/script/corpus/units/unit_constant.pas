//@ unit MathUtil=mathutil.pas
//> 3
//> 30
// not checked with fpc: script units are declaration files brought in by uses
// Constants of a used unit are visible to the script.
uses MathUtil;

WriteLn(Factor);
WriteLn(Factor * 10);
