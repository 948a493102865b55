//> 42
//> 7
//> 3.5
//> True
// A variable of a declared simple type converts what is assigned to it.
var
  s: string;
  i: Integer;
  d: Double;
  b: Boolean;

s := 42;
WriteLn(s);
i := '7';
WriteLn(i);
d := '3.5';
WriteLn(d);
b := 1;
WriteLn(b);
