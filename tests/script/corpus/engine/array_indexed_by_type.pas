//> blue 3
//> 0 4
// A static array may be indexed by an enumeration or subrange type: its bounds are the type's.
type
  TColour = (clRed, clGreen, clBlue);
  TSmall = 0..4;

var
  names: array[TColour] of string;
  counts: array[TSmall] of Integer;

begin
  names[clBlue] := 'blue';
  WriteLn(names[clBlue], ' ', Length(names));
  WriteLn(Low(counts), ' ', High(counts));
end.
