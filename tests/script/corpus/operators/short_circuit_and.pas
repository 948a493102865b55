//> touched
//> else
//> done
// The right operand of and/or is evaluated only when the left one does not decide.
function Touch(r: Boolean): Boolean;
begin
  WriteLn('touched');
  Result := r;
end;

if False and Touch(True) then
  WriteLn('then 1');
if True or Touch(True) then
  ;
if True and Touch(False) then
  WriteLn('then 2')
else
  WriteLn('else');
WriteLn('done');
