//> 1
//> 2
// Exit in the main block ends the program; statements after it do not run.
WriteLn(1);
if True then
begin
  WriteLn(2);
  Exit;
end;
WriteLn(3);
