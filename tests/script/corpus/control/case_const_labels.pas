//> low
//> high
// Labels can be named constants and ranges of them.
const
  Lo = 1;
  Mid = 5;
  Hi = 9;
var
  x: Integer;

x := 3;
case x of
  Lo..Mid: WriteLn('low');
  Mid + 1..Hi: WriteLn('high');
end;
x := 9;
case x of
  Lo..Mid: WriteLn('low');
  Mid + 1..Hi: WriteLn('high');
end;
