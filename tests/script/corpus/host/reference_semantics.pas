//> 11
//> True
//> 12
// not checked with fpc: host classes come from the runner's host set (README.md)
// Two variables holding one object see the same state; passing it to a routine passes the object.
procedure Bump(obj);
begin
  obj.Add(1);
end;

var
  c, d;

c := TCounter.Create(10);
d := c;
d.Add(1);
WriteLn(c.Value);
WriteLn(d = c);
Bump(c);
WriteLn(d.Value);
c.Free;
