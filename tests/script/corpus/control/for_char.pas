//> abcde
//> zyx
// A for loop over characters counts through them, upwards or downwards.
var
  c: Char;
  t: string;

begin
  t := '';
  for c := 'a' to 'e' do
    t := t + c;
  WriteLn(t);
  t := '';
  for c := 'z' downto 'x' do
    t := t + c;
  WriteLn(t);
end.
