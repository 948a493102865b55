//> A
//> b
//> 67
// Chr and Ord convert between characters and their codes.
WriteLn(#$41);
WriteLn(Chr(98));
WriteLn(Ord('C'));
