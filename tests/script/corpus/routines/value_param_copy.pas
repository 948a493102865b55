//> inside 15
//> outside 5
//> abc
// A value parameter is a copy: changing it leaves the caller's variable alone.
procedure Bump(n: Integer);
begin
  n := n + 10;
  WriteLn('inside ', n);
end;

procedure Spoil(s: string);
begin
  s := s + 'xyz';
end;

var
  x: Integer;
  t: string;

x := 5;
Bump(x);
WriteLn('outside ', x);
t := 'abc';
Spoil(t);
WriteLn(t);
