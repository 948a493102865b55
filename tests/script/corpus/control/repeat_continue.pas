//> 1
//> 3
//> 5
// continue in repeat goes to the until test, which still ends the loop.
var
  i: Integer;

i := 0;
repeat
  i := i + 1;
  if i mod 2 = 0 then
    Continue;
  WriteLn(i);
until i >= 6;
