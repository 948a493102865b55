//! run Record THostPoint with a field 'x' expected
// not checked with fpc: host classes come from the runner's host set (README.md)
// A host function taking a host record refuses any other value.
WriteLn(HostPointText(5));
