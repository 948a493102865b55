//> 65
//> a
//> A
//> 1 0
// Ord of a character or a Boolean, Chr of a code.
WriteLn(Ord('A'));
WriteLn(Chr(97));
WriteLn(Chr(Ord('a') - 32));
WriteLn(Ord(True), ' ', Ord(False));
