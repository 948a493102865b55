//> 3 -3 -3 3
//> 1 -1 1 -1
//> 0 0
// div truncates toward zero; mod takes the sign of the dividend.
WriteLn(7 div 2, ' ', -7 div 2, ' ', 7 div -2, ' ', -7 div -2);
WriteLn(7 mod 3, ' ', -7 mod 3, ' ', 7 mod -3, ' ', -7 mod -3);
WriteLn(2 div 5, ' ', 6 mod 3);
