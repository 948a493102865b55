//> 2 7 5
//> -1 -6
//> 4294967295
// and/or/xor/not on integers work bit by bit over 64 bits.
var
  x: Int64;

WriteLn(6 and 3, ' ', 6 or 3, ' ', 6 xor 3);
WriteLn(not 0, ' ', not 5);
x := 0;
x := not x;
WriteLn(x and $FFFFFFFF);
