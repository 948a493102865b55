//> 7
//> 2.5
//> 4
//> 1.4142135623731
//> 0
// Abs keeps integers integer; Sqrt gives a double.
WriteLn(Abs(-7));
WriteLn(Abs(-2.5));
WriteLn(Sqrt(16));
WriteLn(Sqrt(2));
WriteLn(Abs(0));
