//> []
//> 5
// not checked with fpc: an untyped variable starts unassigned and prints as nothing
var
  x;

WriteLn('[', x, ']');
x := 5;
WriteLn(x);
