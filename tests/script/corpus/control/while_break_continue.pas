//> 1
//> 2
//> 4
//> 5
//> stopped at 6
// break and continue inside while: continue goes back to the test.
var
  i: Integer;

i := 0;
while True do
begin
  i := i + 1;
  if i = 3 then
    Continue;
  if i > 5 then
    Break;
  WriteLn(i);
end;
WriteLn('stopped at ', i);
