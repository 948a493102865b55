//> 9
//> 5
//> 9
//> 31
// StrToIntDef gives the default for a text with a blank after the digits.
begin
  WriteLn(StrToIntDef('5 ', 9));
  WriteLn(StrToIntDef(' 5', 9));
  WriteLn(StrToIntDef('5'#9, 9));
  WriteLn(StrToIntDef('$1F', 9));
end.
