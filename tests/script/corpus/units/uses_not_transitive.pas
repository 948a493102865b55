//@ unit MathUtil=mathutil.pas
//@ unit TextUtil=textutil.pas
//! compile Undeclared identifier: 'Triple'
// not checked with fpc: the compile error text is this engine's (Free Pascal rejects Triple here too)
// A unit used only by another unit is not visible to the script.
uses TextUtil;

WriteLn(Stars(1));
WriteLn(Triple(1));
