//> bad 12abc
//> 12
// StrToInt of a text with trailing letters raises an error that a script can catch.
procedure Parse(const s: string);
begin
  try
    WriteLn(StrToInt(s));
  except
    WriteLn('bad ', s);
  end;
end;

Parse('12abc');
Parse('12');
