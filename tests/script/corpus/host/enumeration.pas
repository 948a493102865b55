//> 0 1
//> 7
//> True
// not checked with fpc: host classes come from the runner's host set (README.md)
// Host enumeration values are ordinals; a property of the enumeration changes the object's behaviour.
var
  c;

WriteLn(Ord(cmUp), ' ', Ord(cmDown));
c := TCounter.Create(10);
c.Mode := cmDown;
c.Add(3);
WriteLn(c.Value);
WriteLn(c.Mode = cmDown);
c.Free;
