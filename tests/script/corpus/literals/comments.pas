//> 3
//> 10
// Brace, paren-star and line comments; comments of one kind do not nest the other kind's end.
var
  x: Integer;

x := 1 {(*} + 2 {*)};
WriteLn(x); // a line comment
(* x := 100; { inner } *)
x := x + 7;
WriteLn(x);
