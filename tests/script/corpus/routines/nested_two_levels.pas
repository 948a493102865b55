//> a=1 b=2 c=3
//> a=11 b=12 c=3
//> 4
// Two levels of nesting: the innermost routine reaches both enclosing frames, and
// siblings call each other through the frame they share.
procedure Outer;
var
  a: Integer;

  procedure Middle(b: Integer);
  var
    c: Integer;

    procedure Inner;
    begin
      WriteLn('a=', a, ' b=', b, ' c=', c);
      a := a + 10;
      b := b + 10;
    end;

  begin
    c := 3;
    Inner;
    Inner;
  end;

begin
  a := 1;
  Middle(2);
end;

function Counter: Integer;
var
  n: Integer;
  procedure Up;
  begin
    n := n + 1;
  end;
  procedure Twice;
  begin
    Up;
    Up;
  end;
begin
  n := 0;
  Twice;
  Twice;
  Result := n;
end;

Outer;
WriteLn(Counter);
