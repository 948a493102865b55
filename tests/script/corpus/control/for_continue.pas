//> 1
//> 3
//> 5
//> 25
// continue skips the rest of one pass.
var
  i, sum: Integer;

sum := 0;
for i := 1 to 9 do
begin
  if i mod 2 = 0 then
    Continue;
  sum := sum + i;
  if i < 6 then
    WriteLn(i);
end;
WriteLn(sum);
