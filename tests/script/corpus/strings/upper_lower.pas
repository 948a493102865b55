//> ABC-123 XYZ
//> abc-123 xyz
// UpperCase and LowerCase change letters and leave other characters.
WriteLn(UpperCase('abc-123 xYz'));
WriteLn(LowerCase('ABC-123 XyZ'));
