//> start
//> end
// A for loop whose start is past its end runs its body no time.
var
  i: Integer;

WriteLn('start');
for i := 5 to 1 do
  WriteLn('up ', i);
for i := 1 downto 5 do
  WriteLn('down ', i);
WriteLn('end');
