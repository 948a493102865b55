//> -45
//> 124
//> 31
//> 0
// IntToStr and StrToInt; StrToInt reads a leading $ as hexadecimal.
WriteLn(IntToStr(-45));
WriteLn(StrToInt('123') + 1);
WriteLn(StrToInt('$1F'));
WriteLn(StrToInt('-0'));
