//@ unit MathUtil=mathutil.pas
//> ok
//> negative: -1
// not checked with fpc: script units are declaration files brought in by uses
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
