//> 2024-03-05
//> 05.03.2024
//> 5.3.24
//> 20240305
// FormatDateTime date parts: yyyy, yy, mm, m, dd, d; other characters are copied.
var
  d: TDateTime;

d := EncodeDate(2024, 3, 5);
WriteLn(FormatDateTime('yyyy-mm-dd', d));
WriteLn(FormatDateTime('dd.mm.yyyy', d));
WriteLn(FormatDateTime('d.m.yy', d));
WriteLn(FormatDateTime('yyyymmdd', d));
