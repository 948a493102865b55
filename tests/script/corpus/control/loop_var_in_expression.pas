//> 30
// The loop variable can be read inside the body and in nested expressions.
var
  i, sum: Integer;

sum := 0;
for i := 1 to 4 do
  sum := sum + i * i;
WriteLn(sum);
