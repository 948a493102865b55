//> 5
//> dlrow
// Walking a string character by character.
var
  s, r: string;
  i, vowels: Integer;

s := 'education';
vowels := 0;
for i := 1 to Length(s) do
  if Pos(s[i], 'aeiou') > 0 then
    vowels := vowels + 1;
WriteLn(vowels);
s := 'world';
r := '';
for i := Length(s) downto 1 do
  r := r + s[i];
WriteLn(r);
