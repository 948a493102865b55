//> 15
//> 5
// not checked with fpc: host classes come from the runner's host set (README.md)
// A property read passed to a routine gives its value; the routine's var parameter changes only the script variable.
procedure Grow(var n);
begin
  n := n + 10;
end;

var
  c, v;

c := TCounter.Create(5);
v := c.Value;
Grow(v);
WriteLn(v);
WriteLn(c.Value);
c.Free;
