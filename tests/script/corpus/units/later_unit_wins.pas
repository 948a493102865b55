//@ unit MathUtil=mathutil.pas
//@ unit TextUtil=textutil.pas
//> TextUtil
//> MathUtil
//> TextUtil
// not checked with fpc as written: script units are declaration files (written as Delphi units, the same calls give this output)
// When two used units declare one name, the unit listed later in uses wins.
uses MathUtil, TextUtil;

WriteLn(Who);
WriteLn(MathUtil.Who);
WriteLn(TextUtil.Who);
