// not checked with fpc: a script without any statement is no Delphi program
// A script of declarations only compiles and runs without writing anything.
const
  Limit = 3;

var
  total;

function Twice(n);
begin
  Result := n * 2;
end;
