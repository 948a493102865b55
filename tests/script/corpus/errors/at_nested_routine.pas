//! compile A nested routine cannot be referred to: 'Inner'
// not checked with fpc: the compile error texts are this engine's
// A nested routine has no frame once its enclosing routine returned: no @ of it.
procedure Outer(c: TCounter);
  procedure Inner(Sender: TCounter; NewValue: Integer);
  begin
  end;
begin
  c.OnChange := @Inner;
end;
