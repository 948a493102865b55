//> True
//> False
//> True
// not binds tighter than and and than comparisons: not a = b is (not a) = b.
WriteLn(not 1 = -2);
WriteLn(not False and False);
WriteLn(not (False and False));
