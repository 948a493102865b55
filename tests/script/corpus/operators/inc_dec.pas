//> 1
//> 6
//> 4
//> 3
// Inc and Dec change a variable by 1 or by a given step.
var
  i: Integer;

i := 0;
Inc(i);
WriteLn(i);
Inc(i, 5);
WriteLn(i);
Dec(i, 2);
WriteLn(i);
Dec(i);
WriteLn(i);
