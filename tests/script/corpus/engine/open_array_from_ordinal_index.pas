//> 0 1 10
//> 0 2 3
//> 11 4
// An array indexed by Boolean or by characters, passed for an open-array parameter, is
// indexed by integers from 0 inside the routine: x[0] is the False or 'a' element.
var
  flags: array[Boolean] of Integer;
  counts: array['a'..'c'] of Integer;

procedure Show(const x: array of Integer);
begin
  WriteLn(Low(x), ' ', High(x), ' ', x[0]);
end;

procedure Bump(var x: array of Integer);
begin
  Inc(x[0]);
  x[High(x)] := 4;
end;

begin
  flags[False] := 10;
  counts['a'] := 3;
  Show(flags);
  Show(counts);
  Bump(flags);
  Bump(counts);
  WriteLn(flags[False], ' ', counts['c']);
end.
