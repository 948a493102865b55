//> 6
//> żó
//> 5
//> Ł
// not checked with fpc: Free Pascal counts UTF-8 bytes; script strings count characters as Delphi does
var
  s;

s := 'zażółć';
WriteLn(Length(s));
WriteLn(Copy(s, 3, 2));
WriteLn(Pos('ł', s));
WriteLn(Copy('ŁÓDŹ', 1, 1));
