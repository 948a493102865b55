//> 2
//> 1
//> 7
// DayOfWeek counts from Sunday = 1 to Saturday = 7.
WriteLn(DayOfWeek(EncodeDate(2024, 1, 1)));
WriteLn(DayOfWeek(EncodeDate(2024, 3, 10)));
WriteLn(DayOfWeek(EncodeDate(2024, 3, 9)));
