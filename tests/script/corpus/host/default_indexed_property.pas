//> 4 7
//> 4 7
//> 9
//> 2
// not checked with fpc: host classes come from the runner's host set (README.md)
// An indexed default property is read and written with or without its name.
var
  c;

c := TCounter.Create(0);
c.Add(4);
c.Add(7);
WriteLn(c[0], ' ', c[1]);
WriteLn(c.Items[0], ' ', c.Items[1]);
c[1] := 9;
WriteLn(c.Items[1]);
WriteLn(c.Count);
c.Free;
