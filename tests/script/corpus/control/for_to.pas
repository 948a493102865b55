//> 55
//> 1
//> 2
//> 3
// for..to counts up including both bounds.
var
  i, sum: Integer;

sum := 0;
for i := 1 to 10 do
  sum := sum + i;
WriteLn(sum);
for i := 1 to 3 do
  WriteLn(i);
