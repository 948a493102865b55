//> 4
//> 1
// A for loop with equal bounds runs once.
var
  i, n: Integer;

n := 0;
for i := 4 to 4 do
begin
  WriteLn(i);
  n := n + 1;
end;
WriteLn(n);
