//> 36526
//> 0
//> 45351
// A date is the number of days since 1899-12-30.
WriteLn(EncodeDate(2000, 1, 1));
WriteLn(EncodeDate(1899, 12, 30));
WriteLn(EncodeDate(2024, 2, 29));
