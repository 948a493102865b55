//> 0.0001
//> 1E-5
//> -2.5E-6
// not checked with fpc: Free Pascal writes 0.00001 where Delphi's FloatToStr switches to the exponent form
// Below 0.0001 the general format uses the exponent form.
WriteLn(0.0001);
WriteLn(0.00001);
WriteLn(-0.0000025);
