//> else
//> end
// Empty statements: stray semicolons, an empty block, an empty then branch.
var
  x: Integer;

x := 1;;
begin end;
if x = 1 then
else
  WriteLn('not here');
if x = 2 then
else
  WriteLn('else');
;
WriteLn('end');
