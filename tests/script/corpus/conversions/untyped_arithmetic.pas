//> 7
//> 3.5
//> ab
//> 10
// not checked with fpc: arithmetic on untyped variables follows the kinds of the values they hold
var
  a, b;

a := 3;
b := 4;
WriteLn(a + b);
b := 0.5;
WriteLn(a + b);
a := 'a';
b := 'b';
WriteLn(a + b);
a := 20;
b := 2;
WriteLn(a div b);
