//> 11
//> 20
// A function without parameters can be called in an expression without parentheses.
function GetTen: Integer;
begin
  Result := 10;
end;

WriteLn(GetTen + 1);
WriteLn(GetTen * 2);
