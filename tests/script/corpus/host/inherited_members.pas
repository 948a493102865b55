//> box
//> box=5
// not checked with fpc: host classes come from the runner's host set (README.md)
// Members of the parent class are reached through the child's objects.
var
  c;

c := TCounter.Create(5);
c.Name := 'box';
WriteLn(c.Name);
WriteLn(c.Describe);
c.Free;
