//> a+b+c
//> a+b-c
//> x-x
//> A-x
// StringReplace replaces the first match, or all with rfReplaceAll; rfIgnoreCase ignores letter case.
WriteLn(StringReplace('a-b-c', '-', '+', [rfReplaceAll]));
WriteLn(StringReplace('a-b-c', '-', '+', []));
WriteLn(StringReplace('A-a', 'a', 'x', [rfReplaceAll, rfIgnoreCase]));
WriteLn(StringReplace('A-a', 'a', 'x', [rfReplaceAll]));
