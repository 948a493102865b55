//> 1 one
//> 2 two or three
//> 3 two or three
//> 4 four to six
//> 6 four to six
//> 7 other
//> 0 other
// case with single labels, label lists, ranges and else.
procedure Show(x: Integer);
begin
  case x of
    1: WriteLn(x, ' one');
    2, 3: WriteLn(x, ' two or three');
    4..6: WriteLn(x, ' four to six');
  else
    WriteLn(x, ' other');
  end;
end;

Show(1);
Show(2);
Show(3);
Show(4);
Show(6);
Show(7);
Show(0);
