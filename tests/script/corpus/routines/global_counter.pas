//> 3
// A global variable keeps its value between calls.
var
  calls: Integer;

procedure Tick;
begin
  calls := calls + 1;
end;

calls := 0;
Tick;
Tick;
Tick;
WriteLn(calls);
