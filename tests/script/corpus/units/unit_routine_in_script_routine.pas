//@ unit MathUtil=mathutil.pas
//> 10
// not checked with fpc as written: script units are declaration files (written as Delphi units, the same calls give this output)
// The script's routines call unit routines too.
uses MathUtil;

function Both(n: Integer): Integer;
begin
  Result := Twice(n) + Triple(n);
end;

WriteLn(Both(2));
