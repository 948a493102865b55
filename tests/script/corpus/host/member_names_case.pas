//> 3
//> 0
// not checked with fpc: host classes come from the runner's host set (README.md)
// Class, method and property names ignore letter case.
var
  c;

c := tcounter.create(1);
C.ADD(2);
WriteLn(c.value);
c.reset;
WriteLn(C.VALUE);
c.FREE;
