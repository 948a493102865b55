//> Hello
//> Hello there
//> Hello there!
//> llo there!
//> >llo there!
// Delete and Insert change a string variable in place; positions count from 1.
var
  s: string;

s := 'Hello World';
Delete(s, 6, 6);
WriteLn(s);
Insert(' there', s, 6);
WriteLn(s);
Insert('!', s, 100);
WriteLn(s);
Delete(s, 1, 2);
WriteLn(s);
Insert('>', s, 1);
WriteLn(s);
