//> -9223372036854775808
//> 0
//> -9223372036709301616
// Abs and Sqr of Int64 values past its range wrap as the integer operators do, with no
// overflow error (Delphi and Free Pascal without overflow checks).
var
  i: Int64;

begin
  i := Low(Int64);
  WriteLn(Abs(i));
  i := 4294967296;
  WriteLn(Sqr(i));
  i := 3037000500;
  WriteLn(Sqr(i));
end.
