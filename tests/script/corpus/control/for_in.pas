//> 1,2,3,
//> a-b-c-
//> 6
//> 
//> x=1 y=2 
// not checked with fpc: for ... in over untyped values and open-array literals is the script's
// for ... in over an open array, a variant array, a string's characters, an empty
// text, and a record-free array of strings with break and continue.
var
  i, sum: Integer;
  ch, item: Variant;
  line: string;
  arr: Variant;

line := '';
for i in [1, 2, 3] do
  line := line + IntToStr(i) + ',';
WriteLn(line);
line := '';
for ch in 'abc' do
  line := line + ch + '-';
WriteLn(line);
arr := VarArrayCreate([0, 3], 12);
arr[0] := 1;
arr[1] := 2;
arr[2] := 3;
arr[3] := 100;
sum := 0;
for item in arr do
begin
  if item = 100 then
    break;
  sum := sum + item;
end;
WriteLn(sum);
line := '';
for ch in '' do
  line := line + 'never';
WriteLn(line);
line := '';
for item in ['x=1', '', 'y=2'] do
begin
  if item = '' then
    continue;
  line := line + item + ' ';
end;
WriteLn(line);
