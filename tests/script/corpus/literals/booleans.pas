//> True
//> False
//> True
//> False
// Boolean literals are case-insensitive and print as True/False.
WriteLn(True);
WriteLn(false);
WriteLn(TRUE);
WriteLn(not True);
