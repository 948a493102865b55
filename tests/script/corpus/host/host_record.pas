//> [,]
//> 3,4
//> 1 2 3,2
//> 10,20 10,20
// not checked with fpc: host classes come from the runner's host set (README.md)
// A host record type: a script's variable of it starts with empty fields, its fields
// are read and written, and its values pass to and from host functions by value.
var
  p, q: THostPoint;
  r: Variant;

WriteLn('[', HostPointText(p), ']');
p.X := 3;
p.Y := 4;
WriteLn(HostPointText(p));
r := HostPoint(1, 2);
q := r;
q.X := 3;
WriteLn(r.X, ' ', r.Y, ' ', HostPointText(q));
with p do
begin
  X := 10;
  Y := 20;
end;
q := p;
p.X := 99;
q := HostPoint(q.X, q.Y);
WriteLn(HostPointText(q), ' ', HostPointText(HostPoint(10, 20)));
