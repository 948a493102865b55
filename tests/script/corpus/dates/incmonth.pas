//> 2024-02-29
//> 2025-01-31
//> 2023-11-30
// IncMonth keeps the day, or takes the month's last day when the day does not exist.
WriteLn(FormatDateTime('yyyy-mm-dd', IncMonth(EncodeDate(2024, 1, 31), 1)));
WriteLn(FormatDateTime('yyyy-mm-dd', IncMonth(EncodeDate(2024, 10, 31), 3)));
WriteLn(FormatDateTime('yyyy-mm-dd', IncMonth(EncodeDate(2024, 1, 31), -2)));
