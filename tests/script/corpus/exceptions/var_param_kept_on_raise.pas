//> 5
// A var parameter changed before a raise keeps its new value in the caller.
procedure SetThenFail(var x: Integer);
begin
  x := 5;
  raise Exception.Create('fail');
end;

var
  v: Integer;

v := 1;
try
  SetThenFail(v);
except
end;
WriteLn(v);
