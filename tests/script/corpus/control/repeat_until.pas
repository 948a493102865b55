//> 1
//> 16
// repeat runs its body at least once and holds several statements without begin..end.
var
  i, p: Integer;

i := 0;
repeat
  i := i + 1;
until True;
WriteLn(i);
p := 1;
repeat
  p := p * 2;
  i := i + 1;
until i > 4;
WriteLn(p);
