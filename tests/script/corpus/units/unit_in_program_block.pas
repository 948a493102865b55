//@ unit MathUtil=mathutil.pas
//> 14
// not checked with fpc: script units are declaration files brought in by uses
// uses before the declarations of a begin..end. program.
uses MathUtil;

var
  x: Integer;

begin
  x := Twice(7);
  WriteLn(x);
end.
