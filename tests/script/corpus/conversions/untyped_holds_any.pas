//> 1
//> text
//> 2.5
//> True
//> 
// not checked with fpc: an untyped variable takes values of any kind in turn
var
  v;

v := 1;
WriteLn(v);
v := 'text';
WriteLn(v);
v := 2.5;
WriteLn(v);
v := 3 > 2;
WriteLn(v);
v := Null;
WriteLn(v);
