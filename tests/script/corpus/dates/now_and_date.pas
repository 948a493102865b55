//> True
//> True
//> True
// Date has no time part, Now is not before Date, Time is a fraction of a day.
WriteLn(Frac(Date) = 0);
WriteLn(Now >= Date);
WriteLn((Time >= 0) and (Time < 1));
