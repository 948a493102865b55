//> 3 made
// not checked with fpc: host classes come from the runner's host set (README.md)
// A class function is called on the class and returns a new object.
var
  c;

c := TCounter.Make(3);
WriteLn(c.Value, ' ', c.Name);
c.Free;
