//@ unit MathUtil=mathutil.pas
//> ok
//> negative: -1
// not checked with fpc as written: script units are declaration files (written as Delphi units, the same calls give this output)
// An exception raised in a unit routine is caught in the script.
uses MathUtil;

try
  Check(1);
  WriteLn('ok');
  Check(-1);
  WriteLn('not reached');
except
  on E: Exception do
    WriteLn(E.Message);
end;
