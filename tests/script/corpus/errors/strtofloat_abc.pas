//! run 'abc' is not a valid floating point value
// not checked with fpc: Free Pascal words the message differently
// A failed StrToFloat stops the run with the Delphi message naming the text.
WriteLn(StrToFloat('abc'));
