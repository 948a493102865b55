//> 100
//> True
// not checked with fpc: host classes come from the runner's host set (README.md)
// A host constant is a plain value in expressions.
WriteLn(HOST_LIMIT);
WriteLn(HostCounter.Value = HOST_LIMIT);
