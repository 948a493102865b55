//> 0 1 2
//> 7 8
//> 0 2
//> 50 61
// A static array passed for a var open-array parameter is indexed from 0 to High inside
// the routine, and writes through it land in the caller's elements (x[0] is a[5]).
type
  TPair = array[5..6] of Integer;

var
  a: TPair;

procedure Fill(var x: array of Integer);
var
  i: Integer;
begin
  WriteLn(Low(x), ' ', High(x), ' ', Length(x));
  WriteLn(x[0], ' ', x[1]);
  for i := 0 to High(x) do
    x[i] := (i + 5) * 10;
  Inc(x[1]);
end;

begin
  a[5] := 7;
  a[6] := 8;
  Fill(a);
  WriteLn(Low(a) - 5, ' ', Length(a));
  WriteLn(a[5], ' ', a[6]);
end.
