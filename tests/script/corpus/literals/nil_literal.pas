//> False
//> True
// not checked with fpc: an untyped variable takes nil
var
  o;

o := nil;
WriteLn(Assigned(o));
WriteLn(o = nil);
