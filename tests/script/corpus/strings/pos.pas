//> 3
//> 0
//> 4
//> 0
//> 1
//> 0
// Pos gives the 1-based place of the first occurrence, 0 when absent; it is case-sensitive.
WriteLn(Pos('l', 'Hello'));
WriteLn(Pos('z', 'Hello'));
WriteLn(Pos('lo', 'Hello'));
WriteLn(Pos('h', 'Hello'));
WriteLn(Pos('ab', 'abab'));
WriteLn(Pos('abc', 'ab'));
