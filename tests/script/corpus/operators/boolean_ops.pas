//> False True
//> True False
//> False True
// and, or, xor and not on Booleans.
WriteLn(True and False, ' ', True and True);
WriteLn(False or True, ' ', False or False);
WriteLn(True xor True, ' ', True xor False);
