//> 32 0 2
//> 42110
//> 1
//> 3 1 1
//> 012
// Tables indexed by ordinals: a two-dimensional Boolean constant, an enumeration mapped to
// the next one, a count per character of a text (Inc through a character index).
type
  TColour = (clRed, clGreen, clBlue);
const
  Table: array[Boolean, Boolean] of Integer = ((1, 2), (3, 4));
  Next: array[TColour] of TColour = (clGreen, clBlue, clRed);
var
  hits: array['a'..'e'] of Integer;
  s: string;
  i: Integer;
  col: TColour;
  b: Boolean;
begin
  WriteLn(Table[True, False], Table[False][True], ' ', Ord(Next[clBlue]), ' ', Ord(Next[Next[clRed]]));
  s := 'abacabad';
  for i := 1 to Length(s) do
    if (s[i] >= Low(hits)) and (s[i] <= High(hits)) then
      Inc(hits[s[i]]);
  WriteLn(hits['a'], hits['b'], hits['c'], hits['d'], hits['e']);
  col := clRed;
  for i := 1 to 4 do col := Next[col];
  WriteLn(Ord(col));
  b := False;
  b := not b;
  WriteLn(Table[b, not b], ' ', Ord(Pred(clBlue)), ' ', Ord(Succ(Low(TColour))));
  s := '';
  for col := Low(TColour) to High(TColour) do s := s + IntToStr(Ord(col));
  WriteLn(s);
end.
