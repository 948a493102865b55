//> abc!
// A const parameter is passed for reading.
function Shout(const s: string): string;
begin
  Result := s + '!';
end;

WriteLn(Shout('abc'));
