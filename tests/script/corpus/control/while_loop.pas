//> 5
//> 0
// while tests before each pass; a false condition skips the body entirely.
var
  n, digits: Integer;

n := 12345;
digits := 0;
while n > 0 do
begin
  n := n div 10;
  digits := digits + 1;
end;
WriteLn(digits);
while False do
  digits := 99;
WriteLn(n);
