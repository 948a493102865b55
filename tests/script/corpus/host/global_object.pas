//> 100
//> 101
// not checked with fpc: host classes come from the runner's host set (README.md)
// A host object registered under a global name is used without creating it.
WriteLn(HostCounter.Value);
HostCounter.Add(1);
WriteLn(HostCounter.Value);
