//> b a b
// Format arguments can be picked by index.
WriteLn(Format('%1:s %0:s %1:s', ['a', 'b']));
