//> abc
//> abc
//> ab
// Delete past the end removes what is there; a start of 0 or past the end changes nothing.
var
  s: string;

s := 'abc';
Delete(s, 0, 2);
WriteLn(s);
Delete(s, 4, 1);
WriteLn(s);
Delete(s, 3, 10);
WriteLn(s);
