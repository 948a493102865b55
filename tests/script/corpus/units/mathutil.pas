// Unit MathUtil: a constant, a variable and routines used by the units cases.
const
  Factor = 3;

var
  Calls: Integer;

function Twice(n: Integer): Integer;
begin
  Result := n * 2;
end;

procedure CountCall;
begin
  Calls := Calls + 1;
end;

function CallCount: Integer;
begin
  Result := Calls;
end;

function Triple(n: Integer): Integer;
begin
  Result := n * Factor;
end;

procedure AddTo(var total: Integer; n: Integer);
begin
  total := total + n;
end;

procedure Check(n: Integer);
begin
  if n < 0 then
    raise Exception.Create('negative: ' + IntToStr(n));
end;

function Who: string;
begin
  Result := 'MathUtil';
end;
