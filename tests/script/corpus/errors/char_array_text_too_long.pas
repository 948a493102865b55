//! compile String length is larger than array of char length at line 5, column 31
// not checked with fpc: Free Pascal refuses it with the same words, in its own case
// A text longer than the array of Char it is given to is a compile error at the text.
const
  Pair: array[0..1] of Char = 'abc';

begin
end.
