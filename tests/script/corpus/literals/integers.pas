//> 42
//> -17
//> 255
//> 0
//> 9223372036854775807
// Decimal and hexadecimal integer literals; integers are 64-bit.
WriteLn(42);
WriteLn(-17);
WriteLn($FF);
WriteLn($0);
WriteLn(9223372036854775807);
