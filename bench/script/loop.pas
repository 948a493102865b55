var
  i, sum: integer;

sum := 0;
for i := 1 to 10000000 do
  sum := sum + i;
Result := sum;
