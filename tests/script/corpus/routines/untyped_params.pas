//> 6
//> 3
//> abab
// not checked with fpc: untyped parameters take any value; the operation follows the value's kind
function Twice(x);
begin
  Result := x + x;
end;

WriteLn(Twice(3));
WriteLn(Twice(1.5));
WriteLn(Twice('ab'));
