//> True
//> []
//> False
//> []
// Null prints as nothing; VarIsNull tells it from 0 and from the empty string.
var
  v: Variant;

v := Null;
WriteLn(VarIsNull(v));
WriteLn('[', v, ']');
v := 0;
WriteLn(VarIsNull(v));
WriteLn('[', VarToStr(Null), ']');
