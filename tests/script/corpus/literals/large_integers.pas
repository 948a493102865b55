//> 9000000000
//> 2147483648
//> -9223372036854775807
// Integer arithmetic is 64-bit: no wrap at 32 bits and no switch to a double.
var
  x: Int64;

x := 3000000000;
WriteLn(x * 3);
x := 2147483647;
WriteLn(x + 1);
x := -9223372036854775807;
WriteLn(x);
