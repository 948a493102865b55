//> 7
//> 15
//> -1
//> 0
//> -3
// StrToIntDef gives the default for any text that is not a whole integer.
WriteLn(StrToIntDef('x', 7));
WriteLn(StrToIntDef('15', 7));
WriteLn(StrToIntDef('', -1));
WriteLn(StrToIntDef('1.5', 0));
WriteLn(StrToIntDef('-3', 0));
