//> 20
//> yes
// not checked with fpc: host classes come from the runner's host set (README.md)
// Property reads are values in arithmetic and conditions.
var
  c;

c := TCounter.Create(10);
WriteLn(c.Value * 2);
if c.Value + c.Count > 5 then
  WriteLn('yes');
c.Free;
