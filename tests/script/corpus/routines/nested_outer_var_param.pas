//> 3 abc
// A nested routine writes through its enclosing routine's var parameter.
procedure Fill(var count: Integer; var text: string);
  procedure Step(c: string);
  begin
    count := count + 1;
    text := text + c;
  end;
begin
  Step('a');
  Step('b');
  Step('c');
end;

var
  n: Integer;
  s: string;

n := 0;
s := '';
Fill(n, s);
WriteLn(n, ' ', s);
