//> True
//> True
//> False
// not checked with fpc: host classes come from the runner's host set (README.md)
// is tests the object's class and its parents; nil is no class.
var
  c, n;

c := TCounter.Create(1);
n := nil;
WriteLn(c is TCounter);
WriteLn(c is TBaseCounter);
WriteLn(n is TCounter);
c.Free;
