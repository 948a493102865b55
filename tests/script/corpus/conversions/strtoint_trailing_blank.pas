//> 5
//> EConvertError
//> EConvertError
// StrToInt takes blanks before the digits but none after them: '5 ' is no integer.
begin
  WriteLn(StrToInt(' 5'));
  try
    WriteLn(StrToInt('5 '));
  except
    on E: EConvertError do
      WriteLn('EConvertError');
  end;
  try
    WriteLn(StrToInt('$1F '));
  except
    on E: EConvertError do
      WriteLn('EConvertError');
  end;
end.
