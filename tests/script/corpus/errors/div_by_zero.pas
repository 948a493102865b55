//> before
//! run Division by zero
// An uncaught integer division by zero stops the run; output written before it stays.
var
  x: Integer;

WriteLn('before');
x := 0;
WriteLn(10 div x);
WriteLn('after');
