//> 10
// Assigning to the function's own name sets its result.
function Ten: Integer;
begin
  Ten := 10;
end;

WriteLn(Ten);
