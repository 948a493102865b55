//! run '5 ' is not a valid integer value
// not checked with fpc: Free Pascal words the message as "5 " is an invalid integer; this follows Delphi
// A blank after the digits makes StrToInt fail with the Delphi message naming the text.
WriteLn(StrToInt('5 '));
