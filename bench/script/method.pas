var
  i: integer;

for i := 1 to 1000000 do
  Acc.Add(i);
Result := Acc.Total;
