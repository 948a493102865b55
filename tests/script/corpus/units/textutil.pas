//@ unit MathUtil=mathutil.pas
// Unit TextUtil: uses MathUtil itself.
uses MathUtil;

function Stars(n: Integer): string;
var
  i: Integer;
begin
  Result := '';
  for i := 1 to Twice(n) do
    Result := Result + '*';
end;

function Who: string;
begin
  Result := 'TextUtil';
end;
