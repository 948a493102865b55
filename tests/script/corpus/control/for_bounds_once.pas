//> 3
//> 6
// The bounds of a for loop are evaluated once, before the first pass.
var
  i, n, passes: Integer;

n := 3;
passes := 0;
for i := 1 to n do
begin
  n := n + 1;
  passes := passes + 1;
end;
WriteLn(passes);
WriteLn(n);
