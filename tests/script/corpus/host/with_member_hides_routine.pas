//> 200 1
//> 7 3
//> 3.14
// not checked with fpc: host classes come from the runner's host set (README.md)
// Inside with, an object's member hides a runtime routine or constant of the same
// name; which one a name means is settled when run, so a with object that lacks the
// member leaves the routine in reach.
type
  TCircle = record
    Pi: Double;
  end;

var
  c: TCounter;
  r: TCircle;
  v;

c := TCounter.Create(0);
with c do
begin
  Max := 200;
  Add(1);
  WriteLn(Max, ' ', Count);
end;
with HostPoint(3, 7) do
  WriteLn(Max(X, Y), ' ', X);
r.Pi := 3.14;
v := r;
with v do
  WriteLn(Pi);
c.Free;
