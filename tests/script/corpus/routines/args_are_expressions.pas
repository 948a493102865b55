//> 17
//> ab-cd
// Arguments are full expressions, including calls.
function Add(a, b: Integer): Integer;
begin
  Result := a + b;
end;

function Join(const a, b: string): string;
begin
  Result := a + '-' + b;
end;

WriteLn(Add(2 * 3, Add(5, 6)));
WriteLn(Join('a' + 'b', Copy('xcdx', 2, 2)));
