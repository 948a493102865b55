//> 4 9
//> 5
// not checked with fpc: host classes come from the runner's host set (README.md)
// An index after a property whose value is an object reaches that object's default
// property, read and written alike.
var
  c: TCounter;

c := TCounter.Create(0);
c.Add(4);
c.Add(7);
c.List[1] := 9;
WriteLn(c.List[0], ' ', c[1]);
with c do
  List[0] := 5;
WriteLn(c.Items[0]);
c.Free;
