//> True False
//> False,True,
//> True 1
//> 0 1
// Boolean is an ordinal type: Succ, Pred and Inc step from False to True, a for loop
// runs from False to True, and Ord answers 0 and 1.
var
  b: Boolean;
  s: string;

begin
  WriteLn(BoolToStr(Succ(False), True), ' ', BoolToStr(Pred(True), True));
  s := '';
  for b := False to True do
    s := s + BoolToStr(b, True) + ',';
  WriteLn(s);
  b := False;
  Inc(b);
  WriteLn(BoolToStr(b, True), ' ', Ord(b));
  WriteLn(Ord(Low(Boolean)), ' ', Ord(High(Boolean)));
end.
