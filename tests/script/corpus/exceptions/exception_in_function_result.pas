//> fallback
// A function that raises gives no value: the assignment does not happen.
function Fails: string;
begin
  raise Exception.Create('no');
end;

var
  s: string;

s := 'fallback';
try
  s := Fails;
except
end;
WriteLn(s);
