//> Xbc abc
//> abc
// Strings are values: a copy changed by index or by a routine leaves the original alone.
procedure Change(s: string);
begin
  s[1] := 'Q';
end;

var
  s, t: string;

s := 'abc';
t := s;
t[1] := 'X';
WriteLn(t, ' ', s);
Change(s);
WriteLn(s);
