//> 3
//> 1 2 3
//> 9 1
// Copy with one argument copies the whole dynamic array; the copy is separate.
var
  a, b: array of Integer;

begin
  SetLength(a, 3);
  a[0] := 1;
  a[1] := 2;
  a[2] := 3;
  b := Copy(a);
  WriteLn(Length(b));
  WriteLn(b[0], ' ', b[1], ' ', b[2]);
  b[0] := 9;
  WriteLn(b[0], ' ', a[0]);
end.
