//> 12000000000
//> 3
//> 81
// An integer product or div stays an integer (printed without exponent).
var
  x: Int64;

x := 4000000000;
WriteLn(x * 3);
WriteLn(x div 1333333333);
WriteLn(3 * 3 * 3 * 3);
