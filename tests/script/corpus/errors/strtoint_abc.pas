//! run 'abc' is not a valid integer value
// not checked with fpc: Free Pascal words the message as "abc" is an invalid integer
// A failed StrToInt stops the run with the Delphi message naming the text.
WriteLn(StrToInt('abc'));
