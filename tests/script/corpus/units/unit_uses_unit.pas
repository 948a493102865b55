//@ unit MathUtil=mathutil.pas
//@ unit TextUtil=textutil.pas
//> ****
//> 
// not checked with fpc: script units are declaration files brought in by uses
// A unit can use another unit; the script needs only the unit it calls.
uses TextUtil;

WriteLn(Stars(2));
WriteLn(Stars(0));
