//> it's
//> 
//> AB
//> xAy
//> say "hi"
//> [  ]
// String literals: doubled quote, empty string, character codes (#65, #$42) glued to quoted parts.
WriteLn('it''s');
WriteLn('');
WriteLn(#65#$42);
WriteLn('x'#65'y');
WriteLn('say "hi"');
WriteLn('[  ]');
