//> 3
//> -1
//> before
// Exit leaves a routine at once, keeping the Result set so far.
function FindFirst(const s: string; c: Char): Integer;
var
  i: Integer;
begin
  Result := -1;
  for i := 1 to Length(s) do
    if s[i] = c then
    begin
      Result := i;
      Exit;
    end;
end;

procedure Stop;
begin
  WriteLn('before');
  Exit;
  WriteLn('after');
end;

WriteLn(FindFirst('abcabc', 'c'));
WriteLn(FindFirst('abc', 'z'));
Stop;
