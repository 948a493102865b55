//> 09:05:07
//> 9:5:7
//> 13:45:30.250
//> 2024-03-05 09:05
// FormatDateTime time parts: hh, h, nn, n, ss, s, zzz.
var
  t: TDateTime;

t := EncodeTime(9, 5, 7, 0);
WriteLn(FormatDateTime('hh:nn:ss', t));
WriteLn(FormatDateTime('h:n:s', t));
WriteLn(FormatDateTime('hh:nn:ss.zzz', EncodeTime(13, 45, 30, 250)));
WriteLn(FormatDateTime('yyyy-mm-dd hh:nn', EncodeDate(2024, 3, 5) + t));
