//! compile at line 4, column 26
// not checked with fpc: Free Pascal refuses it too, with its own words (Incompatible types)
// A default parameter value the parameter's type cannot take is a compile error.
procedure P(x: Integer = 'a');
begin
  WriteLn(x);
end;

P;
