//> 15
//> a,b,c
// A var parameter accumulates across calls.
procedure AddTo(var total: Integer; n: Integer);
begin
  total := total + n;
end;

procedure AppendItem(var list: string; const item: string);
begin
  if list <> '' then
    list := list + ',';
  list := list + item;
end;

var
  t, i: Integer;
  s: string;

t := 0;
for i := 1 to 5 do
  AddTo(t, i);
WriteLn(t);
s := '';
AppendItem(s, 'a');
AppendItem(s, 'b');
AppendItem(s, 'c');
WriteLn(s);
