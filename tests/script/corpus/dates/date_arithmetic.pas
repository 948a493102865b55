//> 2024-02-29
//> 2023-02-28
//> 359
//> True
// Dates are numbers: adding and subtracting days, differences in days, comparisons.
var
  d: TDateTime;

d := EncodeDate(2024, 3, 1) - 1;
WriteLn(FormatDateTime('yyyy-mm-dd', d));
d := EncodeDate(2023, 3, 1) - 1;
WriteLn(FormatDateTime('yyyy-mm-dd', d));
WriteLn(Trunc(EncodeDate(2024, 12, 25) - EncodeDate(2024, 1, 1)));
WriteLn(EncodeDate(2024, 1, 2) > EncodeDate(2023, 12, 31));
