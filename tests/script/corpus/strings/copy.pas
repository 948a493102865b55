//> ell
//> lo
//> He
//> []
//> []
//> []
// Copy counts from 1; a count past the end stops at the end; a start below 1 counts as 1.
WriteLn(Copy('Hello', 2, 3));
WriteLn(Copy('Hello', 4, 100));
WriteLn(Copy('Hello', 0, 2));
WriteLn('[', Copy('Hello', 10, 2), ']');
WriteLn('[', Copy('abc', 2, 0), ']');
WriteLn('[', Copy('abc', 2, -1), ']');
