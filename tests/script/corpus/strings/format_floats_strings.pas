//> 3.14
//> [   2.500]
//> 2.50
//> [        ab]
//> [ab        ]
//> -0.5
// Format with %f and %s, precisions and widths.
WriteLn(Format('%.2f', [3.14159]));
WriteLn(Format('[%8.3f]', [2.5]));
WriteLn(Format('%.2f', [2.499999]));
WriteLn(Format('[%10s]', ['ab']));
WriteLn(Format('[%-10s]', ['ab']));
WriteLn(Format('%.1f', [-0.5]));
