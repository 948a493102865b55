//@ unit MathUtil=mathutil.pas
//@ unit TextUtil=textutil.pas
//> TextUtil
//> MathUtil
//> TextUtil
// not checked with fpc: script units are declaration files brought in by uses
// When two used units declare one name, the unit listed later in uses wins.
uses MathUtil, TextUtil;

WriteLn(Who);
WriteLn(MathUtil.Who);
WriteLn(TextUtil.Who);
