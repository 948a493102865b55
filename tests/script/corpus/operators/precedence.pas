//> 14
//> 20
//> 3
//> 1
//> 2
//> -6
//> 11
// * / div mod bind tighter than + -; operators of one level group from the left.
WriteLn(2 + 3 * 4);
WriteLn((2 + 3) * 4);
WriteLn(10 - 4 - 3);
WriteLn(2 * 3 div 4);
WriteLn(100 div 10 div 5);
WriteLn(-2 * 3);
WriteLn(20 mod 7 + 3 * 2 - 1);
