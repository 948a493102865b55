//> 1000
//> 0123456789
//> 9
// Appending in a loop builds a long string; its parts stay in order.
var
  s: string;
  i: Integer;

s := '';
for i := 0 to 999 do
  s := s + IntToStr(i mod 10);
WriteLn(Length(s));
WriteLn(Copy(s, 1, 10));
WriteLn(s[1000]);
