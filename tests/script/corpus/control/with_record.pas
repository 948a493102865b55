//> 3 4
//> 10 20 x
//> 5
// with over a record variable writes its fields; a field hides a global of the same
// name; with over a record field and over an array element reaches the stored value.
type
  TPoint = record
    X, Y: Integer;
  end;
  TLine = record
    A, B: TPoint;
    Tag: string;
  end;

var
  p: TPoint;
  l: TLine;
  pts: array[0..1] of TPoint;
  X: Integer;

X := 99;
with p do
begin
  X := 3;
  Y := X + 1;
end;
WriteLn(p.X, ' ', p.Y);
with l, A do
begin
  X := 10;
  Y := 20;
  Tag := 'x';
end;
WriteLn(l.A.X, ' ', l.A.Y, ' ', l.Tag);
with pts[1] do
  Y := 5;
WriteLn(pts[1].Y);
