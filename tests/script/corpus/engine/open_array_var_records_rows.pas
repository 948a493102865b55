//> first0;second5;
//> first second 5
//> 11 2 1
//> 5 6
// Through a var open array the caller's records and rows are written: a field, a with
// statement, an item of a row (x[0][1] and x[1, 2] alike), each counted from 0.
type
  TItem = record
    Name: string;
    Qty: Integer;
  end;
  TRow = array[1..2] of Integer;
var
  items: array[3..4] of TItem;
  rows: array[7..8] of TRow;
  s: string;

procedure FillNames(var x: array of TItem);
var
  it: TItem;
begin
  x[0].Name := 'first';
  x[1].Qty := 5;
  with x[1] do
    Name := 'second';
  for it in x do
    s := s + it.Name + IntToStr(it.Qty) + ';';
end;

procedure FillRows(var x: array of TRow);
begin
  x[0][1] := 5;
  x[1, 2] := 6;
  WriteLn(x[0, 1] + x[1][2], ' ', High(x[0]), ' ', Low(x[1]));
end;

begin
  s := '';
  FillNames(items);
  WriteLn(s);
  WriteLn(items[3].Name, ' ', items[4].Name, ' ', items[4].Qty);
  FillRows(rows);
  WriteLn(rows[7, 1], ' ', rows[8, 2]);
end.
