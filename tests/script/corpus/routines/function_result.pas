//> 49
//> 2
// A function returns what it last assigned to Result; Result can be read back.
function Sq(x: Integer): Integer;
begin
  Result := x * x;
end;

function Doubled: Integer;
begin
  Result := 1;
  Result := Result * 2;
end;

WriteLn(Sq(7));
WriteLn(Doubled);
