//@ unit MathUtil=mathutil.pas
//> 2
//> 7
//> 8
// not checked with fpc as written: script units are declaration files (written as Delphi units, the same calls give this output)
// A unit's variable is one variable: the script and the unit's routines see the same value.
uses MathUtil;

Calls := 0;
CountCall;
CountCall;
WriteLn(Calls);
Calls := 7;
WriteLn(CallCount);
CountCall;
WriteLn(MathUtil.Calls);
