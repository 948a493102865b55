//> guarded
//> 5
// A guard on the left of and keeps a division by zero from running.
var
  x: Integer;

x := 0;
if (x <> 0) and (10 div x > 1) then
  WriteLn('divided')
else
  WriteLn('guarded');
x := 2;
if (x <> 0) and (10 div x > 1) then
  WriteLn(10 div x);
