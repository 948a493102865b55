//> 120 5
// A nested routine calls itself; each call still reaches the one enclosing frame.
function Factorial(n: Integer): string;
var
  calls: Integer;

  function Fact(k: Integer): Integer;
  begin
    calls := calls + 1;
    if k <= 1 then
      Result := 1
    else
      Result := k * Fact(k - 1);
  end;

begin
  calls := 0;
  Result := IntToStr(Fact(n));
  Result := Result + ' ' + IntToStr(calls);
end;

WriteLn(Factorial(5));
