//> 5
//> 7
// After break the loop variable keeps the value it had.
var
  i: Integer;

for i := 1 to 10 do
  if i * i > 20 then
    Break;
WriteLn(i);
for i := 10 downto 1 do
  if i mod 7 = 0 then
    Break;
WriteLn(i);
