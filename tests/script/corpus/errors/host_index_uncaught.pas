//! run Index out of range: 3
// not checked with fpc: host classes come from the runner's host set (README.md)
// An error raised by a host property and caught nowhere stops the run with the host's message.
var
  c;

c := TCounter.Create(0);
WriteLn(c[3]);
