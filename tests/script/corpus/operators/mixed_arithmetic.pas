//> 2.5
//> 4.5
//> 7.5
//> 12
//> -1.5
// An integer and a double combine to a double; integers alone stay integers.
WriteLn(2 + 0.5);
WriteLn(3 * 1.5);
WriteLn(10 - 2.5);
WriteLn(3 * 4);
WriteLn(1.5 - 3);
