//> 1 2 3
//> 6
// not checked with fpc: host classes come from the runner's host set (README.md)
// Walking an indexed property with Count.
var
  c, i, s, line;

c := TCounter.Create(0);
for i := 1 to 3 do
  c.Add(i);
line := '';
s := 0;
for i := 0 to c.Count - 1 do
begin
  if i > 0 then
    line := line + ' ';
  line := line + IntToStr(c[i]);
  s := s + c[i];
end;
WriteLn(line);
WriteLn(s);
c.Free;
