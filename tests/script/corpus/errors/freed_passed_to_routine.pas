//! run freed
// not checked with fpc: host classes come from the runner's host set (README.md)
// A routine holding a parameter to a freed object gets the error too.
procedure Use(obj);
begin
  obj.Add(1);
end;

var
  c;

c := TCounter.Create(1);
c.Free;
Use(c);
