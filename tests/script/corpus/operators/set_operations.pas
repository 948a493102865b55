//> True False
//> 3
//> True True False
//> True False
//> 1 True
//> 0
// Sets of an enumeration: a set variable starts empty; Include and Exclude add and
// remove one member; + joins, - removes and * keeps the common members; in tests.
type
  TColor = (clRed, clGreen, clBlue, clWhite);
  TColors = set of TColor;

var
  s, t, u: TColors;
  c: TColor;
  n: Integer;

Include(s, clRed);
Include(s, clBlue);
Include(s, clRed);
WriteLn(clRed in s, ' ', clGreen in s);
t := [clGreen, clBlue];
u := s + t;
n := 0;
for c in u do
  n := n + 1;
WriteLn(n);
WriteLn(clGreen in u, ' ', clBlue in s * t, ' ', clRed in s * t);
u := u - [clBlue];
WriteLn(clGreen in u, ' ', clBlue in u);
Exclude(s, clBlue);
Exclude(s, clWhite);
n := 0;
for c in s do
  n := n + 1;
WriteLn(n, ' ', clRed in s);
s := s - s;
n := 0;
for c in s do
  n := n + 1;
WriteLn(n);
