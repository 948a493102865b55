//> True
//> False
// not checked with fpc: host classes come from the runner's host set (README.md)
// Assigned tells an object reference from nil.
var
  c;

c := TCounter.Create(1);
WriteLn(Assigned(c));
c.Free;
c := nil;
WriteLn(Assigned(c));
