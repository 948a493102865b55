//> 12
// not checked with fpc: host classes come from the runner's host set (README.md)
// Host functions are reached from inside script routines.
function Quad(n);
begin
  Result := HostTwice(HostTwice(n));
end;

WriteLn(Quad(3));
