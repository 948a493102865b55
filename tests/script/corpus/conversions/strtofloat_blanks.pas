//> 1.5
//> 1.5
//> 2.5
// StrToFloat and StrToFloatDef take blanks on either side of the number, as Delphi and
// Free Pascal both do; only the integer conversions refuse a blank after the digits.
begin
  WriteLn(FloatToStr(StrToFloat(' 1.5')));
  WriteLn(FloatToStr(StrToFloat('1.5 ')));
  WriteLn(FloatToStr(StrToFloatDef('x ', 2.5)));
end.
