//> start
//! run level two failed
// An exception raised deep in calls and caught nowhere stops the run.
procedure Two;
begin
  raise Exception.Create('level two failed');
end;

procedure One;
begin
  Two;
  WriteLn('not reached');
end;

WriteLn('start');
One;
