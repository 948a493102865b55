//> 2
//! run index out of bounds
// not checked with fpc: without range checks Free Pascal writes past the open array
// An index past High of a var open array is a run error, even where the caller's own
// bounds would take it (x[5] is no a[5]); nothing is written.
type
  TPair = array[5..6] of Integer;

var
  a: TPair;

procedure Put(var x: array of Integer);
begin
  WriteLn(Length(x));
  x[5] := 1;
end;

begin
  Put(a);
end.
