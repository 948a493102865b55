//> 15
// A var parameter shared by every level of a recursion.
procedure Count(n: Integer; var calls: Integer);
begin
  calls := calls + 1;
  if n > 0 then
  begin
    Count(n - 1, calls);
    Count(n - 2, calls);
  end;
end;

var
  c: Integer;

c := 0;
Count(4, c);
WriteLn(c);
