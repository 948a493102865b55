//> Division by zero
//> Division by zero
// Integer div and mod by zero raise a catchable error.
var
  x: Integer;

x := 0;
try
  WriteLn(10 div x);
except
  on E: Exception do
    WriteLn(E.Message);
end;
try
  WriteLn(10 mod x);
except
  on E: Exception do
    WriteLn(E.Message);
end;
