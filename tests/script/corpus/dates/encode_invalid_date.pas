//> invalid
//> 29
// EncodeDate of a day that does not exist raises an error; a leap year's 29 February exists.
var
  y, m, d: Word;

try
  EncodeDate(2023, 2, 29);
  WriteLn('valid');
except
  WriteLn('invalid');
end;
DecodeDate(EncodeDate(2000, 2, 29), y, m, d);
WriteLn(d);
