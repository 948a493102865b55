//> 2024 2 29
//> 1999 12 31
// DecodeDate splits a date into year, month and day through var parameters.
var
  y, m, d: Word;

DecodeDate(EncodeDate(2024, 2, 29), y, m, d);
WriteLn(y, ' ', m, ' ', d);
DecodeDate(EncodeDate(2000, 1, 1) - 1, y, m, d);
WriteLn(y, ' ', m, ' ', d);
