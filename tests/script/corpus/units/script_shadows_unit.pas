//@ unit MathUtil=mathutil.pas
//> 300
//> 6
// not checked with fpc as written: script units are declaration files (written as Delphi units, the same calls give this output)
// The script's own routine hides a unit routine of the same name; the unit name reaches the hidden one.
uses MathUtil;

function Twice(n: Integer): Integer;
begin
  Result := n * 100;
end;

WriteLn(Twice(3));
WriteLn(MathUtil.Twice(3));
