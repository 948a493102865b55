//> 3 4
//> 3 4
//> 1 9
//> 10
// A var open array handed on keeps the 0-based view: to another var open-array
// parameter, to a const one, to a nested routine; a row of a two-dimensional static
// array passed for it is that row of the caller's array.
type
  TGrid = array[1..2, 3..4] of Integer;

var
  m: TGrid;

procedure SetFirst(var y: array of Integer; v: Integer);
begin
  y[0] := v;
end;

function Total(const y: array of Integer): Integer;
var
  i: Integer;
begin
  Result := 0;
  for i := Low(y) to High(y) do
    Result := Result + y[i];
end;

procedure Work(var x: array of Integer);

  procedure SetLast(v: Integer);
  begin
    x[High(x)] := v;
  end;

begin
  SetFirst(x, 3);
  SetLast(4);
  WriteLn(x[0], ' ', x[1]);
end;

procedure Swap(var x: array of Integer);
var
  t: Integer;
begin
  t := x[0];
  x[0] := x[1];
  x[1] := t;
end;

begin
  Work(m[2]);
  WriteLn(m[2, 3], ' ', m[2, 4]);
  m[1, 3] := 9;
  m[1, 4] := 1;
  Swap(m[1]);
  WriteLn(m[1, 3], ' ', m[1, 4]);
  WriteLn(Total(m[1]) + Total(m[2]) - 7);
end.
