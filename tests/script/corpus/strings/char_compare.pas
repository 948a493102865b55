//> True
//> True
//> b
// A character from a string compares with a one-character string literal.
var
  s: string;

s := 'abc';
WriteLn(s[2] = 'b');
WriteLn(s[1] < s[3]);
if s[2] = 'b' then
  WriteLn(s[2]);
