//! run Record THostPoint with a field 'x' expected
// A host function taking a host record refuses any other value.
WriteLn(HostPointText(5));
