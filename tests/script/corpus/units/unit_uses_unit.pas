//@ unit MathUtil=mathutil.pas
//@ unit TextUtil=textutil.pas
//> ****
//> 
// not checked with fpc as written: script units are declaration files (written as Delphi units, the same calls give this output)
// A unit can use another unit; the script needs only the unit it calls.
uses TextUtil;

WriteLn(Stars(2));
WriteLn(Stars(0));
