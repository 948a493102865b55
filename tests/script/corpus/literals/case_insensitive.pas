//> 4
//> 7
// Identifiers, keywords and routine names ignore letter case.
VAR
  Total: Integer;

total := 3;
TOTAL := ToTaL + 1;
writeln(Total);
BEGIN
  Total := Total + 3;
END;
WRITELN(IntToStr(total));
