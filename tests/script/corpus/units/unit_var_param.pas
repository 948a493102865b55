//@ unit MathUtil=mathutil.pas
//> 12
// not checked with fpc: script units are declaration files brought in by uses
// A unit routine's var parameter changes the script's variable.
uses MathUtil;

var
  t: Integer;

t := 5;
AddTo(t, 7);
WriteLn(t);
