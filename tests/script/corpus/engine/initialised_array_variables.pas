//> 2 b yes
//> a True 3
// A typed constant or a global variable may be given a value of its array or record type
// in parentheses, whatever indexes the array.
type
  TColour = (clRed, clGreen, clBlue);
  TPoint = record
    X, Y: Integer;
  end;

const
  Letters: array['a'..'c'] of Integer = (1, 2, 3);
  Names: array[TColour] of string = ('r', 'g', 'b');

var
  Flags: array[Boolean] of string = ('no', 'yes');
  Origin: TPoint = (X: 1; Y: 2);

begin
  WriteLn(Letters['b'], ' ', Names[clBlue], ' ', Flags[True]);
  WriteLn(Low(Letters), ' ', BoolToStr(High(Flags), True), ' ', Origin.X + Origin.Y);
end.
