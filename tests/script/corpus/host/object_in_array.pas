//> 1 2
// not checked with fpc: host classes come from the runner's host set (README.md)
// Objects can be held in an array literal and used through it.
var
  a;

a := [TCounter.Create(1), TCounter.Create(2)];
WriteLn(a[0].Value, ' ', a[1].Value);
a[0].Free;
a[1].Free;
