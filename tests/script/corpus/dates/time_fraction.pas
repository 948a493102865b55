//> 0.5
//> 0.75
//> 45292
//> 13 45 30 250
// A time is the fraction of a day; DecodeTime splits it.
var
  d: TDateTime;
  h, n, s, ms: Word;

WriteLn(EncodeTime(12, 0, 0, 0));
d := EncodeDate(2024, 1, 1) + EncodeTime(18, 0, 0, 0);
WriteLn(Frac(d));
WriteLn(Trunc(d));
DecodeTime(EncodeTime(13, 45, 30, 250), h, n, s, ms);
WriteLn(h, ' ', n, ' ', s, ' ', ms);
