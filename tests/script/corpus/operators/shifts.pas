//> 1099511627776
//> 4
//> -16
//> 9223372036854775804
//> 0
// shl and shr work on 64 bits; shr is a logical shift that fills with zeros.
var
  x: Int64;

x := 1;
WriteLn(x shl 40);
x := 1099511627776;
WriteLn(x shr 38);
x := -8;
WriteLn(x shl 1);
WriteLn(x shr 1);
x := 5;
WriteLn(x shr 3);
