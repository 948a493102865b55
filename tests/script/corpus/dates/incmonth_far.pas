//> EConvertError
// not checked with fpc: Free Pascal answers a wrapped date; this follows Delphi, whose EncodeDate refuses it
// IncMonth by more months than any date can reach is a conversion error, not a wrapped date.
begin
  try
    WriteLn(IncMonth(EncodeDate(2020, 1, 31), 1000000000));
  except
    on E: EConvertError do
      WriteLn('EConvertError');
  end;
end.
