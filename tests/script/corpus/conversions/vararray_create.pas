//> 3
//> 0 2
//> x5
// VarArrayCreate makes a variant array with the given bounds; its elements keep their kinds.
var
  a: Variant;
  i: Integer;

a := VarArrayCreate([0, 2], varVariant);
a[0] := 'x';
a[1] := 5;
a[2] := 2;
WriteLn(a[1] - a[2]);
WriteLn(VarArrayLowBound(a, 1), ' ', VarArrayHighBound(a, 1));
WriteLn(a[0], a[1]);
