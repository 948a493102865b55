//> small
//> medium
//> large
// if / else if / else picks the first branch whose condition holds.
procedure Size(n: Integer);
begin
  if n < 10 then
    WriteLn('small')
  else if n < 100 then
    WriteLn('medium')
  else
    WriteLn('large');
end;

Size(3);
Size(10);
Size(100);
