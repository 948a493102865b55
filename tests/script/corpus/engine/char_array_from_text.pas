//> AB b3 0 3
//> c 0
// A static array of Char may be given a text as its value: Hex[0] is its first character
// (not the text indexed from 1); a shorter text leaves #0 in the items after it.
const
  Hex: array[0..15] of Char = '0123456789ABCDEF';
  Pad: array[0..3] of Char = 'abc';

var
  Tag: array[1..3] of Char = 'abc';
  s: string;
  n: Integer;

begin
  n := 171;
  s := Hex[n shr 4] + Hex[n and 15];
  WriteLn(s, ' ', Tag[2], Length(Tag), ' ', Low(Hex), ' ', High(Tag));
  WriteLn(Pad[2], ' ', Ord(Pad[3]));
end.
