//> body
//> after
// Without an exception the except block is skipped.
try
  WriteLn('body');
except
  WriteLn('except');
end;
WriteLn('after');
