//> a1True2.5
//> 
//> x
// WriteLn glues the texts of its arguments with no separator; WriteLn alone writes an empty line.
WriteLn('a', 1, True, 2.5);
WriteLn;
WriteLn('x');
