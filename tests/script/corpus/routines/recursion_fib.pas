//> 610
//> 2432902008176640000
// Recursive functions: each call has its own parameters.
function Fib(n: Integer): Integer;
begin
  if n < 2 then
    Result := n
  else
    Result := Fib(n - 1) + Fib(n - 2);
end;

function Fact(n: Int64): Int64;
begin
  if n <= 1 then
    Result := 1
  else
    Result := n * Fact(n - 1);
end;

WriteLn(Fib(15));
WriteLn(Fact(20));
