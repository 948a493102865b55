//@ unit MathUtil=mathutil.pas
//> 2
//> 12
// not checked with fpc: script units are declaration files brought in by uses
// A unit's variable is one variable: the script and the unit's routines see the same value.
uses MathUtil;

Calls := 0;
Twice(1);
Twice(2);
WriteLn(Calls);
Calls := 10;
Twice(3);
Twice(4);
WriteLn(Calls);
