//> 3.14
//> 2.50
//> 007
//> 1.235
//> 2.5
//> .5
//> 12
// FormatFloat with 0 and # placeholders.
WriteLn(FormatFloat('0.00', 3.14159));
WriteLn(FormatFloat('0.00', 2.5));
WriteLn(FormatFloat('000', 7));
WriteLn(FormatFloat('0.###', 1.23456));
WriteLn(FormatFloat('0.##', 2.5));
WriteLn(FormatFloat('#.##', 0.5));
WriteLn(FormatFloat('0', 12.4));
