//> after
// A case with no matching label and no else does nothing.
var
  x: Integer;

x := 9;
case x of
  1: WriteLn('one');
  2: WriteLn('two');
end;
WriteLn('after');
