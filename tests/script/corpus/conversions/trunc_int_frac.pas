//> 2 -2
//> -2
//> 0.75
//> -0.75
//> 3
// Trunc cuts toward zero to an integer; Int does the same as a double; Frac is what remains.
WriteLn(Trunc(2.7), ' ', Trunc(-2.7));
WriteLn(Int(-2.7));
WriteLn(Frac(2.75));
WriteLn(Frac(-2.75));
WriteLn(Int(3.99));
