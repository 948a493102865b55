//> 15
//> 7
//> 12
//> 6
// Default parameter values, forward declarations, calls of routines declared further down, nested routines.
function Add(a: Integer; b: Integer = 5): Integer; forward;

function Twice(n: Integer): Integer;
  function Inner(x: Integer): Integer;
  begin
    Result := x * 2;
  end;
begin
  Result := Inner(n);
end;

function Add(a: Integer; b: Integer = 5): Integer;
begin
  Result := a + b;
end;

WriteLn(Add(10));
WriteLn(Add(3, 4));
WriteLn(Twice(6));
WriteLn(Later(3));

function Later(n: Integer): Integer;
begin
  Result := n * 2;
end;
