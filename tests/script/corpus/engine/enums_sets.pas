//> 2
//> True
//> False
//> vowel
//> True
// Enumerations are ordinals; "in" tests a value against single values and ranges.
type
  TDay = (dMon, dTue, dWed);

var
  d: TDay;
  c: string;

d := dWed;
WriteLn(Ord(d));
WriteLn(d in [dTue, dWed]);
WriteLn(5 in [1..4, 6]);
c := 'e';
if c in ['a', 'e', 'i', 'o', 'u'] then
  WriteLn('vowel');
WriteLn('q' in ['a'..'z']);
