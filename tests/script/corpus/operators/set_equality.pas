//> True True
//> False False
//> True
// Sets are equal when they hold the same members, whatever the order they were built in;
// a member more or less makes them differ.
type
  TColor = (clRed, clGreen, clBlue);
  TColors = set of TColor;

var
  s, t: TColors;

s := [clRed, clBlue];
t := [clBlue, clRed];
WriteLn(s = t, ' ', s = [clBlue] + [clRed]);
WriteLn(s = [clRed], ' ', s = [clRed, clGreen, clBlue]);
Include(t, clBlue);
WriteLn(s = t);
