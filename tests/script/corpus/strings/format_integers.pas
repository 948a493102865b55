//> 3 items
//> a=5
//> [   42]
//> [42   ]
//> [007]
//> FF 1F
//> 100%
// Format with %d, widths, left alignment, a precision on %d, hexadecimal (upper-case digits) and %%.
WriteLn(Format('%d items', [3]));
WriteLn(Format('%s=%d', ['a', 5]));
WriteLn(Format('[%5d]', [42]));
WriteLn(Format('[%-5d]', [42]));
WriteLn(Format('[%.3d]', [7]));
WriteLn(Format('%x %x', [255, 31]));
WriteLn(Format('%d%%', [100]));
