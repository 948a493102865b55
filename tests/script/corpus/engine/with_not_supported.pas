//! compile 'with' is not supported
// "with" is refused at compile time, naming the statement.
var
  c;

c := TCounter.Create(1);
with c do
  Add(1);
