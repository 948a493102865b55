//> 1 1
//> 2 1
//> 2 2
//> 3 1
//> 3 2
//> 3 3
// break leaves only the innermost loop.
var
  i, j: Integer;

for i := 1 to 3 do
  for j := 1 to 3 do
  begin
    if j > i then
      Break;
    WriteLn(i, ' ', j);
  end;
