//> [a b]
//> [a b  ]
//> [  a b]
//> [x]
//> []
// Trim removes spaces and control characters at the ends, never inside.
WriteLn('[', Trim('  a b  '), ']');
WriteLn('[', TrimLeft('  a b  '), ']');
WriteLn('[', TrimRight('  a b  '), ']');
WriteLn('[', Trim(#9'x'#13#10), ']');
WriteLn('[', Trim('   '), ']');
