//> 3
//> a1
//> 6
//> 1 2
// Open-array literals are variant arrays from 0; they are copied on write.
var
  a, b;
  i, sum: Integer;

a := [1, 'a', 2.5];
WriteLn(Length(a));
WriteLn(a[1] + '1');
b := [1, 2, 3];
sum := 0;
for i := Low(b) to High(b) do
  sum := sum + b[i];
WriteLn(sum);
a := b;
a[0] := 9;
WriteLn(b[0], ' ', b[1]);
