//> b y
//> 98
//> b
//> d
//> c
//> 1 0
// Succ, Pred, Inc and Dec step through characters as through integers and enumerations.
type
  TColour = (clRed, clGreen, clBlue);

var
  c: Char;

begin
  WriteLn(Succ('a'), ' ', Pred('z'));
  WriteLn(Ord(Succ('a')));
  c := 'a';
  Inc(c);
  WriteLn(c);
  Inc(c, 2);
  WriteLn(c);
  Dec(c);
  WriteLn(c);
  WriteLn(Ord(Succ(clRed)), ' ', Ord(Pred(clGreen)));
end.
