//> 2024 year
//> day 05
// Text in double or single quotes inside the format is copied as it is.
var
  d: TDateTime;

d := EncodeDate(2024, 3, 5);
WriteLn(FormatDateTime('yyyy "year"', d));
WriteLn(FormatDateTime('''day'' dd', d));
