//> 5 6 11
//> 7 0
//> b c
// An item of an array a record's field holds is a variable: it is written in place, and a copy of the record keeps its own.
type
  TRow = record
    Cells: array[1..3] of Integer;
    Names: array[0..1] of string;
  end;

var
  r, s: TRow;

r.Cells[2] := 5;
r.Cells[3] := r.Cells[2] + 1;
WriteLn(r.Cells[2], ' ', r.Cells[3], ' ', r.Cells[2] + r.Cells[3]);
s := r;
s.Cells[2] := 7;
r.Cells[2] := 0;
WriteLn(s.Cells[2], ' ', r.Cells[2]);
r.Names[0] := 'a';
s.Names[0] := 'b';
s.Names[1] := 'c';
WriteLn(s.Names[0], ' ', s.Names[1]);
