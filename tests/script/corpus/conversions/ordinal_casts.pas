//> 44 4464 -56 -25536
//> 4294967295 1 255
//> AB 66
//> 1 0 65 49 -1
// A cast to an integer type wraps the value into the type's range (Byte(300) is 44); a
// cast of a character or Boolean gives its ordinal, Char(n) the character of code n; a
// variable of no declared type is read as a variant (True is -1).
var
  i: Integer;
  b: Boolean;
  c: Char;
  s: string;
  v: Variant;

begin
  i := 300;
  WriteLn(Byte(i), ' ', Word(70000), ' ', ShortInt(200), ' ', SmallInt(40000));
  WriteLn(Cardinal(-1), ' ', Integer(4294967297), ' ', Byte(Ord('a') + Ord('b') + 60));
  c := Chr(66);
  WriteLn(Char(65), c, ' ', Integer(c));
  b := True;
  s := '12';
  v := b;
  WriteLn(Integer(b), ' ', Integer(3 > 4), ' ', Integer('A'), ' ', Integer(s[1]), ' ', Integer(v));
end.
