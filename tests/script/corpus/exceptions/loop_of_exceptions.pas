//> e1
//> e2
//> e3
//> 3
// Each pass of a loop can raise and catch anew.
var
  i, n: Integer;

n := 0;
for i := 1 to 3 do
  try
    raise Exception.Create('e' + IntToStr(i));
  except
    on E: Exception do
    begin
      WriteLn(E.Message);
      n := n + 1;
    end;
  end;
WriteLn(n);
