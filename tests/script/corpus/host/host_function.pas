//> 42
//> 3
//> 20
// not checked with fpc: host classes come from the runner's host set (README.md)
// A global host function takes script values and returns one.
WriteLn(HostTwice(21));
WriteLn(HostTwice(1.5));
WriteLn(HostTwice(HostTwice(5)));
