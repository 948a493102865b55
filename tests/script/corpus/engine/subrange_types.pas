//> 3 1 5
//> 2 4
//> q
// A subrange type of integers or enumerations keeps its bounds for Low and High; a
// subrange of characters holds characters.
type
  TSmall = 1..5;
  TColour = (clRed, clGreen, clBlue, clGrey, clBlack);
  TMiddle = clBlue..clBlack;
  TLetter = 'a'..'z';

var
  s: TSmall;
  l: TLetter;

begin
  s := 3;
  WriteLn(s, ' ', Low(TSmall), ' ', High(TSmall));
  WriteLn(Ord(Low(TMiddle)), ' ', Ord(High(TMiddle)));
  l := 'q';
  WriteLn(l);
end.
