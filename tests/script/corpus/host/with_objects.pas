//> 7 first
//> 1 7
//> 0 1
//> TCounter
// not checked with fpc: host classes come from the runner's host set (README.md)
// with over host objects: members written bare; with a, b the later object's
// members come first; a name the objects lack is the script's own.
type
  TPoint = record
    X, Y: Integer;
  end;

var
  c, d: TCounter;
  p: TPoint;
  total: Integer;

c := TCounter.Create(5);
d := TCounter.Create(0);
with c do
begin
  Name := 'first';
  Add(2);
  WriteLn(Value, ' ', Name);
end;
with p, c do
begin
  X := Count;
  Y := Value;
end;
WriteLn(p.X, ' ', p.Y);
with c, d do
begin
  total := 0;
  Add(1);
end;
WriteLn(total, ' ', d.Count);
with d do
  WriteLn(ClassName);
c.Free;
d.Free;
