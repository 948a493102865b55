//@ unit MathUtil=mathutil.pas
//> 10
// not checked with fpc: script units are declaration files brought in by uses
// The script's routines call unit routines too.
uses MathUtil;

function Both(n: Integer): Integer;
begin
  Result := Twice(n) + Triple(n);
end;

WriteLn(Both(2));
