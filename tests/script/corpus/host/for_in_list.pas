//> 3 5 7 
//> 15
//> 2
// not checked with fpc: host classes come from the runner's host set (README.md)
// for ... in over a host list: its default indexed property from 0 to Count - 1,
// with Count read before each step, so items added by the loop are visited too.
var
  c: TCounter;
  n, sum, seen: Integer;
  line: string;

c := TCounter.Create(0);
c.Add(3);
c.Add(5);
c.Add(7);
line := '';
for n in c do
  line := line + IntToStr(n) + ' ';
WriteLn(line);
sum := 0;
for n in c do
  sum := sum + n;
WriteLn(sum);
c.Reset;
c.Add(1);
seen := 0;
for n in c do
begin
  seen := seen + 1;
  if c.Count < 2 then
    c.Add(1);
end;
WriteLn(seen);
c.Free;
