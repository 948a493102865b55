//> 3 4
//> 1 4
//> 10
//> origin
// Records are values: assignment copies them; fields of records in arrays and nested records are variables.
type
  TPoint = record
    X, Y: Integer;
  end;
  TNamed = record
    Name: string;
    At: TPoint;
  end;

var
  a, b: TPoint;
  n: TNamed;
  list: array[1..2] of TPoint;

a.X := 3;
a.Y := 4;
b := a;
b.X := 1;
WriteLn(a.X, ' ', a.Y);
WriteLn(b.X, ' ', b.Y);
list[2].X := 10;
WriteLn(list[2].X);
n.Name := 'origin';
n.At.X := 0;
WriteLn(n.Name);
