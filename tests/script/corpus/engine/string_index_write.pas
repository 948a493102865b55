//> hallo
//> hello
//> 3
// A string is a value: writing one character changes only that variable.
var
  s, t: string;

s := 'hello';
t := s;
t[2] := 'a';
WriteLn(t);
WriteLn(s);
WriteLn(High([1, 2, 3, 4]));
