//> 2 4 -2 0 2
//> 3 -3 3
// Round takes halves to the even neighbour; other values to the nearest integer.
WriteLn(Round(2.5), ' ', Round(3.5), ' ', Round(-2.5), ' ', Round(0.5), ' ', Round(1.5));
WriteLn(Round(2.6), ' ', Round(-2.6), ' ', Round(3.4999));
