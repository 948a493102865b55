//> changed 6 by TCounter
//> changed 9 by TCounter
//> 2
//> caught boom
//> 3 5 
// not checked with fpc: host classes come from the runner's host set (README.md)
// @Routine sets a host event; the host calls the routine back with its arguments
// while the script runs; nil clears it; an exception in the routine reaches the
// script through the host call.
var
  c: TCounter;
  calls: Integer;
  line: string;

procedure Changed(Sender: TCounter; NewValue: Integer);
begin
  calls := calls + 1;
  WriteLn('changed ', NewValue, ' by ', Sender.ClassName);
end;

procedure Fails(Sender: TCounter; NewValue: Integer);
begin
  raise Exception.Create('boom');
end;

function Show(Item: Integer): Boolean;
begin
  line := line + IntToStr(Item) + ' ';
  Result := Item = 5;
end;

calls := 0;
c := TCounter.Create(1);
c.OnChange := @Changed;
c.Add(5);
c.Add(3);
c.OnChange := nil;
c.Add(1);
WriteLn(calls);
c.OnChange := @Fails;
try
  c.Add(1);
except
  on E: Exception do
    WriteLn('caught ', E.Message);
end;
c.OnChange := nil;
c.Reset;
c.Add(3);
c.Add(5);
c.Add(7);
line := '';
c.ForEach(@Show);
WriteLn(line);
c.Free;
