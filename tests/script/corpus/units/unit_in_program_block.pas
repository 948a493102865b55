//@ unit MathUtil=mathutil.pas
//> 14
// not checked with fpc as written: script units are declaration files (written as Delphi units, the same calls give this output)
// uses before the declarations of a begin..end. program.
uses MathUtil;

var
  x: Integer;

begin
  x := Twice(7);
  WriteLn(x);
end.
