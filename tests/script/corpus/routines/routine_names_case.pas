//> 2
//> 3
// Routines are found whatever the letter case of the call.
function AddOne(n: Integer): Integer;
begin
  Result := n + 1;
end;

WriteLn(addone(1));
WriteLn(ADDONE(AddOne(1)));
