//> 3
//> -3
//> 1.01
//> 0.1
// FormatFloat rounds halves away from zero, unlike Round.
WriteLn(FormatFloat('0', 2.5));
WriteLn(FormatFloat('0', -2.5));
WriteLn(FormatFloat('0.00', 1.005));
WriteLn(FormatFloat('0.0', 0.05));
