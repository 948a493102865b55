//> ZAżółć
//> ZAŻÓŁĆ
// not checked with fpc: Free Pascal strings are bytes here; in Delphi UpperCase changes only a..z, AnsiUpperCase every letter
WriteLn(UpperCase('zażółć'));
WriteLn(AnsiUpperCase('zażółć'));
