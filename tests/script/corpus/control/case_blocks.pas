//> a
//> b
//> c
//> d
// A case branch can be a begin..end block; else can hold several statements.
var
  x: Integer;

x := 2;
case x of
  1: WriteLn('no');
  2: begin
       WriteLn('a');
       WriteLn('b');
     end;
end;
case x of
  5: WriteLn('no');
else
  WriteLn('c');
  WriteLn('d');
end;
