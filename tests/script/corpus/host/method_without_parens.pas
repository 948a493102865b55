//> 0
//> 0
// not checked with fpc: host classes come from the runner's host set (README.md)
// A method without arguments is called with or without empty parentheses.
var
  c;

c := TCounter.Create(9);
c.Reset;
WriteLn(c.Value);
c.Add(2);
c.Reset();
WriteLn(c.Value);
c.Free;
