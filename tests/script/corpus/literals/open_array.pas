//> 1a2.5
//> 0 2
//> 2
// not checked with fpc: open-array literals make a variant array indexed from 0
var
  a;

a := [1, 'a', 2.5];
WriteLn(a[0], a[1], a[2]);
WriteLn(Low(a), ' ', High(a));
WriteLn(VarArrayHighBound(a, 1));
