//> 3 4 4
//> 5
//> 0 2
//> 2 2
// SetLength with several lengths sizes every dimension; sizing again keeps the items
// that still fit.
var
  m: array of array of Integer;

begin
  SetLength(m, 3, 4);
  WriteLn(Length(m), ' ', Length(m[0]), ' ', Length(m[2]));
  m[2][3] := 5;
  WriteLn(m[2][3]);
  m[0][1] := 2;
  SetLength(m, 2, 2);
  WriteLn(m[0][0], ' ', m[0][1]);
  WriteLn(Length(m), ' ', Length(m[1]));
end.
