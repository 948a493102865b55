//> [1.5000000000000000E+000]
//> [1.500000000000000000]
//> [0000000000000000000000007]
// Format writes at most 17 significant digits for %e and 18 decimals for %f, however
// large the precision asked; %d pads to the precision.
begin
  WriteLn(Format('[%.30e]', [1.5]));
  WriteLn(Format('[%.30f]', [1.5]));
  WriteLn(Format('[%.25d]', [7]));
end.
