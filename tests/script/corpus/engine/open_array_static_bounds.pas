//> 0 1
//> 7 8
//> 15
// A static array passed for an open-array parameter is indexed from 0 to Length - 1
// inside the routine, whatever its own bounds; the caller's array keeps them.
type
  TPair = array[5..6] of Integer;

var
  a: TPair;

procedure Show(const x: array of Integer);
begin
  WriteLn(Low(x), ' ', High(x));
  WriteLn(x[0], ' ', x[1]);
end;

function Sum(const x: array of Integer): Integer;
var
  i: Integer;
begin
  Result := 0;
  for i := 0 to High(x) do
    Result := Result + x[i];
end;

begin
  a[5] := 7;
  a[6] := 8;
  Show(a);
  WriteLn(Sum(a));
end.
