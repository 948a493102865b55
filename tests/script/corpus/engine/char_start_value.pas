//> 0 0 True
//> 2
// A Char variable, a Char field and an item of an array of Char start as #0, a character
// like any other: Ord gives 0 and joined to a string it counts.
type
  TTag = record
    Mark: Char;
  end;

var
  c: Char;
  row: array[1..2] of Char;
  tag: TTag;
  s: string;

begin
  WriteLn(Ord(c), ' ', Ord(row[2]) + Ord(tag.Mark), ' ', BoolToStr(c = #0, True));
  s := 'a' + c;
  WriteLn(Length(s));
end.
