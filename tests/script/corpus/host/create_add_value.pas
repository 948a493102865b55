//> 5
//> 8
// not checked with fpc: host classes come from the runner's host set (README.md)
// A constructor with an argument, a method call and a property read.
var
  c;

c := TCounter.Create(5);
WriteLn(c.Value);
c.Add(3);
WriteLn(c.Value);
c.Free;
