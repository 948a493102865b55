//> hello
//> hello
//> hi Ann
// A procedure without parameters is called with or without empty parentheses.
procedure Hello;
begin
  WriteLn('hello');
end;

procedure Greet(const who: string);
begin
  WriteLn('hi ', who);
end;

Hello;
Hello();
Greet('Ann');
