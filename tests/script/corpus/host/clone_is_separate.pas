//> 5 7
//> False
// not checked with fpc: host classes come from the runner's host set (README.md)
// A method can return a new object; it is separate from the first one.
var
  a, b;

a := TCounter.Create(5);
b := a.Clone;
b.Add(2);
WriteLn(a.Value, ' ', b.Value);
WriteLn(a = b);
a.Free;
b.Free;
