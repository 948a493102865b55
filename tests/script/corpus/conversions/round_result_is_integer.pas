//> 3
//> 1
//> 10000000000
// Round and Trunc give integers: div works on them and they print without a fraction.
var
  r: Double;

r := 7.6;
WriteLn(Round(r) div 2 - 1);
WriteLn(Trunc(r) mod 2);
r := 1e10;
WriteLn(Round(r));
