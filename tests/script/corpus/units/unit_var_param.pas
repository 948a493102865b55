//@ unit MathUtil=mathutil.pas
//> 12
// not checked with fpc as written: script units are declaration files (written as Delphi units, the same calls give this output)
// A unit routine's var parameter changes the script's variable.
uses MathUtil;

var
  t: Integer;

t := 5;
AddTo(t, 7);
WriteLn(t);
