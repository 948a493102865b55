//> -2147483648 2147483647
//> -9223372036854775808 9223372036854775807
//> 0 4294967295
//> 0 255
//> 0 65535
//> -32768 32767
//> -128 127
//> 0 4294967295
//> -2147483648 2147483647
//> 0 2
//> 1 3
//> 5 9
// Low and High of a type name give the type's bounds: the integer types, an enumeration
// (as its ordinals) and a static array type.
type
  TColour = (clRed, clGreen, clBlue);
  TLevel = (lvLow = 1, lvMid, lvTop);
  TRow = array[5..9] of Integer;

begin
  WriteLn(Low(Integer), ' ', High(Integer));
  WriteLn(Low(Int64), ' ', High(Int64));
  WriteLn(Low(Cardinal), ' ', High(Cardinal));
  WriteLn(Low(Byte), ' ', High(Byte));
  WriteLn(Low(Word), ' ', High(Word));
  WriteLn(Low(SmallInt), ' ', High(SmallInt));
  WriteLn(Low(ShortInt), ' ', High(ShortInt));
  WriteLn(Low(LongWord), ' ', High(LongWord));
  WriteLn(Low(LongInt), ' ', High(LongInt));
  WriteLn(Ord(Low(TColour)), ' ', Ord(High(TColour)));
  WriteLn(Ord(Low(TLevel)), ' ', Ord(High(TLevel)));
  WriteLn(Low(TRow), ' ', High(TRow));
end.
