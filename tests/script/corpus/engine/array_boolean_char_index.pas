//> False True 2
//> 1 2 2
//> no yes
//> a c 3
//> a98b99c100
//> a c
//> 0 2 1
// A static array may be indexed by Boolean, by a range of characters or by a type naming
// them (an enumeration too): Low and High answer the index type's values, False and
// True, 'a' and 'c'.
type
  TLetter = 'a'..'c';
  TFlags = array[Boolean] of Integer;
  TColour = (clRed, clGreen, clBlue);

const
  Answers: array[Boolean] of string = ('no', 'yes');

var
  flags: TFlags;
  counts: array['a'..'c'] of Integer;
  marks: array[TLetter] of Integer;
  names: array[TColour] of string;
  c: Char;
  s: string;

begin
  flags[False] := 1;
  flags[True] := 2;
  WriteLn(BoolToStr(Low(flags), True), ' ', BoolToStr(High(TFlags), True), ' ', Length(flags));
  WriteLn(flags[False], ' ', flags[True], ' ', flags[3 > 2]);
  WriteLn(Answers[False], ' ', Answers[True]);
  WriteLn(Low(counts), ' ', High(counts), ' ', Length(counts));
  for c := Low(counts) to High(counts) do
    counts[c] := Ord(c) + 1;
  s := '';
  for c := 'a' to 'c' do
    s := s + c + IntToStr(counts[c]);
  WriteLn(s);
  marks['b'] := 5;
  WriteLn(Low(marks), ' ', High(TLetter));
  names[clGreen] := 'green';
  WriteLn(Ord(Low(names)), ' ', Ord(High(names)), ' ', Length(names[clGreen]) - 4);
end.
