//> 3.25
//> 1500
//> 0.0025
//> 0.5
//> 1E20
//> 1.5E-7
//> 2
// Real literals print as FloatToStr does: no trailing zeros, exponent form only for very large or small values.
WriteLn(3.25);
WriteLn(1.5e3);
WriteLn(2.5E-3);
WriteLn(0.5);
WriteLn(1e20);
WriteLn(1.5e-7);
WriteLn(2.0);
