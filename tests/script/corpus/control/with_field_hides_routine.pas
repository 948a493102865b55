//> 200 3 x
//> 7 ab
// Inside with, a record's field hides a runtime routine of the same name; outside
// the with the name is the routine again.
type
  TBar = record
    Max: Integer;
    Length: Integer;
    Trim: string;
  end;

var
  b: TBar;

with b do
begin
  Max := 200;
  Length := 3;
  Trim := 'x';
  WriteLn(Max, ' ', Length, ' ', Trim);
end;
WriteLn(Max(3, 7), ' ', Trim(' ab '));
