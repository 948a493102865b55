//> try
//> finally
//> after
// finally runs after the body when nothing is raised.
try
  WriteLn('try');
finally
  WriteLn('finally');
end;
WriteLn('after');
