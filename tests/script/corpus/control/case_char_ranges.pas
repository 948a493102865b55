//> lower
//> upper
//> digit
//> other
// case labels can be character ranges.
procedure Classify(c: Char);
begin
  case c of
    'a'..'z': WriteLn('lower');
    'A'..'Z': WriteLn('upper');
    '0'..'9': WriteLn('digit');
  else
    WriteLn('other');
  end;
end;

Classify('q');
Classify('Q');
Classify('5');
Classify('-');
