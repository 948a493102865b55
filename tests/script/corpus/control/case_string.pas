//> fruit
//> stone fruit
//> stone fruit
//> unknown
//> unknown
// not checked with fpc: Delphi mode has no case on strings; the same text gives this output under fpc -Mobjfpc
// case on strings compares whole texts, case-sensitively.
procedure Kind(const s: string);
begin
  case s of
    'apple': WriteLn('fruit');
    'plum', 'cherry': WriteLn('stone fruit');
  else
    WriteLn('unknown');
  end;
end;

Kind('apple');
Kind('plum');
Kind('cherry');
Kind('Apple');
Kind('apples');
