//> 5.5
//> 2.5
//> 1000
//> -0.125
// StrToFloat and FloatToStr use "." as the decimal separator.
WriteLn(StrToFloat('2.75') * 2);
WriteLn(FloatToStr(2.5));
WriteLn(StrToFloat('1e3'));
WriteLn(FloatToStr(StrToFloat('-0.125')));
