//> abc
//> n=5
//> 
// + joins strings; the empty string is neutral.
var
  s: string;

s := 'a' + 'b' + 'c';
WriteLn(s);
WriteLn('n=' + IntToStr(5));
s := '';
WriteLn(s + '');
