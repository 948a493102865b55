//> 3 0 7
//> 2 0
// SetLength on a var parameter of a dynamic array type sizes the caller's array, and its
// new items start as the element type's value (0), as for a variable of that type.
type
  TIntArray = array of Integer;
  TGrid = array of array of Integer;

var
  d: TIntArray;
  g: TGrid;

procedure Grow(var x: TIntArray);
begin
  SetLength(x, 3);
  x[2] := 7;
end;

procedure Make(var m: TGrid);
begin
  SetLength(m, 2, 2);
end;

begin
  Grow(d);
  WriteLn(Length(d), ' ', d[0], ' ', d[2]);
  Make(g);
  WriteLn(Length(g[1]), ' ', g[1, 1]);
end.
