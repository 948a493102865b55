//> 6
//> xyz
//> 3
// not checked with fpc: the elements of an array literal are evaluated expressions; an element can be changed
var
  a, i, n;

n := 2;
a := [n * 3, 'x' + 'y', n + 1];
WriteLn(a[0]);
a[0] := 'z';
WriteLn(a[1], a[0]);
WriteLn(a[2]);
