//> 09:05
//> 03
// mm right after an hour part means minutes, elsewhere months.
var
  d: TDateTime;

d := EncodeDate(2024, 3, 5) + EncodeTime(9, 5, 0, 0);
WriteLn(FormatDateTime('hh:mm', d));
WriteLn(FormatDateTime('mm', d));
