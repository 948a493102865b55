//> 2024-01-01
//> 2023-12-30
//> 2024-12-30
//> 2024-03-01
// IncDay adds a number of days, negative counts going back; leap days are counted.
var
  d: TDateTime;

d := EncodeDate(2023, 12, 31);
WriteLn(FormatDateTime('yyyy-mm-dd', IncDay(d, 1)));
WriteLn(FormatDateTime('yyyy-mm-dd', IncDay(d, -1)));
WriteLn(FormatDateTime('yyyy-mm-dd', IncDay(d, 365)));
WriteLn(FormatDateTime('yyyy-mm-dd', IncDay(EncodeDate(2024, 2, 28), 2)));
