//> 3
//> 2
//> 1
//> 0
// for..downto counts down including both bounds.
var
  i: Integer;

for i := 3 downto 0 do
  WriteLn(i);
