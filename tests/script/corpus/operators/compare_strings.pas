//> True
//> True
//> False
//> True
//> True
//> True
//> True
// Strings compare by character code, case-sensitively; a prefix sorts first; digits are not numbers.
WriteLn('abc' < 'abd');
WriteLn('B' < 'a');
WriteLn('abc' = 'ABC');
WriteLn('ab' < 'abc');
WriteLn('' < 'a');
WriteLn('10' < '9');
WriteLn('Zeta' >= 'Alpha');
