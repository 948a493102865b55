//> 1 2 3
//> 2 4 6
//> 3 6 9
// Nested loops with a line built per outer pass.
var
  i, j: Integer;
  line: string;

for i := 1 to 3 do
begin
  line := '';
  for j := 1 to 3 do
  begin
    if j > 1 then
      line := line + ' ';
    line := line + IntToStr(i * j);
  end;
  WriteLn(line);
end;
