//> 5
//> H o
//> 0
//> Jello
// Length, and characters read and written by 1-based index.
var
  s: string;

s := 'Hello';
WriteLn(Length(s));
WriteLn(s[1], ' ', s[Length(s)]);
WriteLn(Length(''));
s[1] := 'J';
WriteLn(s);
