//> 2024-02-29
//> 29
// not checked with fpc: untyped variables hold dates and receive DecodeDate's parts
var
  d, y, m, dd;

d := EncodeDate(2024, 2, 28);
d := d + 1;
WriteLn(FormatDateTime('yyyy-mm-dd', d));
DecodeDate(d, y, m, dd);
WriteLn(dd);
