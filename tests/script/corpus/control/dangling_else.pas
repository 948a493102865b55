//> after
//> inner else
// An else belongs to the nearest if that has none.
var
  a, b: Boolean;

a := False;
b := False;
if a then
  if b then
    WriteLn('both')
  else
    WriteLn('inner else');
WriteLn('after');
a := True;
if a then
  if b then
    WriteLn('both')
  else
    WriteLn('inner else');
