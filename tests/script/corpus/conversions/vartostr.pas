//> []
//> 12
//> 2.5
//> abc
// VarToStr gives the text of any value and the empty text for null.
var
  v: Variant;

v := Null;
WriteLn('[', VarToStr(v), ']');
v := 12;
WriteLn(VarToStr(v));
v := 2.5;
WriteLn(VarToStr(v));
v := 'abc';
WriteLn(VarToStr(v));
