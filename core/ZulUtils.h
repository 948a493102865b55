// TZulUtils: the class functions every layer uses for amount and number text,
// strings and their encodings, dates, and paths and files; plus the free conversion
// functions I2S, S2I, S2B, V2S, ObjToVar and S2DT. None of them raises for bad input
// (DateTimeFromIso8601, StrToColor and the file routines said to raise excepted):
// each answers the fall-back its comment names.
#pragma once

#include "core/ZulClasses.h"
#include "core/ZulDateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>

class QBuffer;
class QIODevice;
class ZulRegistry;
class QWidget;

// One name, value and extra value; the item of option lists and of string lists
// whose objects ClearStringList frees.
class TZulItem : public TObject
{
public:
    TZulItem(const QString &lA, const QString &lB, const QString &lC)
        : Name(lA), Value(lB), ValueExt(lC) {}

    QString Name;
    QString Value;
    QString ValueExt;
};

// Progress of ZIPFolder: the archive's file name, the index from 0 of the file just
// added, the number of files minus 1, and the object the caller passed through.
using TZulZipProgressEvent =
    std::function<void(const QString &Sender, int64_t Position, int64_t Max, TObject *lObject)>;

class TZulUtils
{
public:
    TZulUtils() = delete;

    // ---- Amount and number text ------------------------------------------
    // Precision: 0 means two places, 1 and more that many, -100 none, other
    // negative values the process-wide currency decimals. CorrectDS2S,
    // CorrectDDS2S, D2Currency and S2Currency read 0 and -100 as the currency decimals.

    // T prepared so that formatting rounds it half up even when its binary value lies
    // just below the half; negative values are never adjusted; NaN and infinities give 0,
    // a value too large to have a fraction at the places comes back unchanged.
    static double RoundCorrect(double T, int32_t Precision);
    // Plain amount text ("1234.50", "-1.00"): RoundCorrect, then half away from zero on
    // the value's 18-significant-digit expansion, "." and no grouping. A value that
    // rounds to zero has no minus ("0.00"); NaN and infinities give zero ("0.00" for two
    // places); huge values are written in full (18 significant digits, then zeros).
    // More than 18 places are written as 18.
    static QString CorrectD2S(double A, int32_t Precision);
    // Reads a forgiving amount text ("12,50 zł", "1 234,50", no-break spaces too) and
    // rounds it half up; 0 when it is no number or beyond the double range.
    static double CorrectS2D(const QString &A, int32_t Precision);
    // Reads an amount only when the whole text is a number: an optional sign, then ASCII
    // digits with at most one "." or "," among or around them, blanks around it allowed.
    // The integer digits may stand in groups of three, one blank (a space or a no-break
    // space) between groups ("1 234,50"), and one currency word may follow ("12,50 zł",
    // "10 PLN", "5zł"). True with Value that number rounded half up as CorrectS2D rounds
    // it; false, Value unchanged, for anything else ("", "4.5x", "1e3", "1 23",
    // "1.234,56", "5 zł zł", "0x10", ".").
    [[nodiscard]] static bool TryS2D(const QString &A, int32_t Precision, double &Value);
    static QString CorrectS2S(const QString &A, int32_t Precision);
    static double CorrectD2D(double A, int32_t Precision);
    // "0.00" when the text is no number.
    static QString CorrectDS2S(const QString &S, int32_t Precision);
    static QString CorrectDDS2S(const QString &S, int32_t Precision);
    // Integer text; "0" when it is no integer.
    static QString CorrectIS2S(const QString &A);
    // Trailing zeros (and then a bare ".") removed: "1.500" gives "1.5"; empty gives "0".
    static QString CleanInt(const QString &S1);
    static QString CleanDDInt(double S1);
    // Money text for people: lC2, the amount with "," as decimal point and a space between
    // groups of three digits, then lC1; no other spaces. A bad text gives zero.
    static QString S2Currency(const QString &A, int32_t Precision, const QString &lC1, const QString &lC2);
    static QString D2Currency(double A, int32_t Precision, const QString &lC1, const QString &lC2);
    // Compares to four places with ">=", "<=", "=", "<", ">" or "<>"; false for any other
    // operator and when either value is NaN.
    static bool TestDDValue(double D1, double D2, const QString &S, uint8_t C = 0);
    // "currency" or "iban" layout of S; S unchanged otherwise.
    static QString StrFormat(const QString &S, const QString &T);
    static QString I2S(int64_t S);
    // Decimal or hexadecimal ("$1F", "x1F", "0x1F") integer, cut at its first space; Def otherwise.
    static int32_t S2I(const QString &S, int32_t Def);
    // True for "1", "true", "yes", "tak", "enable", "enabled" (trimmed, any case).
    static bool S2B(const QString &S);
    static QString BoolToStr(bool A);
    // C put in front until the text is at least F characters ("0-5" for -5, 3, "0");
    // an empty C leaves the text unchanged.
    static QString IntToStrFill(int32_t L, int32_t F, const QString &C);
    static QString StrFill(const QString &S, int32_t F, const QString &C);
    // "512 B", "1.50 KB", "2.00 MB", "3.25 GB"; negative sizes in the " B" form.
    static QString SizeToStr(int64_t K);
    // SQL tails for an optional key: " = L" or " is NULL"; "lName = L" or
    // "(lName is NULL OR lName=0)"; "L" or "NULL" (GIDRELS: "NULL" for a non-number).
    static QString IN2S(int32_t L);
    static QString IN2S2(int32_t L, const QString &lName);
    static QString GIDREL(int32_t L);
    static QString GIDRELS(const QString &L);
    // lMin plus a uniform draw from 0 to lMax - 1 (lMax is a count); lMin when lMax < 1.
    static int32_t Random(int32_t lMin, int32_t lMax);
    // L characters drawn uniformly from S; "" when S is empty or L < 1.
    static QString RandChars(int32_t L, const QString &S);
    static float MinS(float A, float B);
    static int32_t MinL(int32_t A, int32_t B);
    static double MinD(double A, double B);

    // ---- Strings, splitting and encodings --------------------------------
    // Positions count UTF-16 characters. None of these raises; odd input gives the fall-back named.

    // T emptied, then filled with the parts of S before each SP (case-sensitive), empty parts
    // only with AddEmpty, and last the rest after the final SP when it is not empty. Parts are
    // not trimmed. An empty SP gives S as the only part; an empty S no part.
    static void ExplodeStr(QStringList &T, const QString &S, const QString &SP, bool AddEmpty = false);
    // The same as ExplodeStr.
    static void ExplodeStrS(QStringList &T, const QString &S, const QString &SP, bool AddEmpty = false);
    // key=value form: S cut at SP1 into items (empty ones skipped), each item cut at its first
    // SP2 into key and value (no SP2: an empty value; an empty key: item skipped). Appends keys
    // to T1 and values to T2 in step; neither list is cleared. LowerKey lower-cases keys.
    // ParamCudz looks for both separators only outside "..." and '...' stretches; with it,
    // TrimParamCudz strips one pair of matching outer quotes from key and value.
    static void ExplodeStr(QStringList &T1, QStringList &T2, const QString &S, const QString &SP1,
                           const QString &SP2, bool LowerKey, bool ParamCudz, bool TrimParamCudz);
    // T emptied, then filled with the trimmed parts of S. SP "@all@" splits at any "," or ";",
    // "@all+space@" also at a space, anything else is a separator text (an empty one gives S
    // as the only part). Quote "@all@" (both quote kinds) or one character makes separators
    // inside quoted stretches not count; any other Quote turns quoting off. TrimQuote strips
    // one pair of matching outer quotes and, for a separator text, turns doubled quotes into
    // single ones. Empty parts only with AddEmpty. Text left inside an unclosed quote is dropped.
    static void ExplodeStrExt(QStringList &T, const QString &S, const QString &SP, bool AddEmpty,
                              const QString &Quote, bool TrimQuote);
    // Part Index (from 0) of S split at Sep with empty parts kept; Def when that part is
    // empty or Index lies outside the parts.
    static QString ExtractFromStringExt(const QString &S, int32_t Index, const QString &Sep, const QString &Def);
    // ExtractFromStringExt with an empty default.
    static QString ExtractFromString(const QString &S, int32_t Index, const QString &Sep);
    // The entry of L2 at the index of the first L1 entry equal to lName without regard to case;
    // lDefault when a list is missing, the name is absent or L2 is shorter.
    static QString FindValueInLL(const QString &lName, const QStringList *L1, const QStringList *L2,
                                 const QString &lDefault);
    // The trimmed value of the first key=value line of L whose trimmed, lower-cased key equals
    // lName exactly (so lName must be lower case to match); lDefault when none or L is missing.
    static QString FindValueInL(const QString &lName, const QStringList *L, const QString &lDefault);
    // Every fromS (any case) replaced by toS, pass after pass until the text stops changing.
    // One pass only when toS contains fromS; S unchanged for an empty fromS. A replacement that
    // keeps recreating fromS stops after S.size() + 1 passes or once the text is 16 times longer.
    static QString ReplaceString(const QString &S, const QString &fromS, const QString &toS);
    // One pass of ReplaceString; S unchanged for an empty fromS.
    static QString ReplaceString1(const QString &S, const QString &fromS, const QString &toS);
    // S without any character of chars (any case), then trimmed.
    static QString TrimChars(const QString &S, const QString &chars);
    // S without its first and last character when both are the same quote (" or '); a lone
    // quote gives "". Anything else unchanged.
    static QString TrimQuotes(const QString &S);
    // Line breaks (CR LF, CR, LF) as spaces, runs of spaces as one, trimmed.
    static QString TrimNL(const QString &S);
    // The plain text of an HTML fragment, in one pass over the trimmed S: tags dropped, "br",
    // a closing "div" and "</p>" as CR LF, title and style content dropped; entities nbsp, lt,
    // gt, amp, quot and &#n; / &#xh; decoded, any other left as written. Unless lWhiteSpace,
    // each run of CR, LF, tab and space becomes one space and other control characters go.
    static QString TrimHTML(const QString &S, bool lWhiteSpace = false);
    // Letters A-Z/a-z, digits and "_" kept; every other character as "#" and four upper-case
    // hex digits of its code, the whole then prefixed by "%SPCENCODE%". Unchanged when nothing
    // needed escaping.
    static QString SimpleEncodeSpcChars(const QString &S);
    // The reverse; a text not starting with "%SPCENCODE%" comes back unchanged, and a "#" not
    // followed by four hex digits is kept as it stands.
    static QString SimpleDecodeSpcChars(const QString &S);
    // CR as "#13", LF as "#10".
    static QString StringToItem(const QString &S);
    // "#13" as CR, "#10" as LF.
    static QString ItemToString(const QString &S);
    // True for a non-empty text of the digits 0-9 only.
    static bool isDigits(const QString &S);
    // True for a non-empty text of 0-9, A-F, a-f, "#" and "$" only.
    static bool isHex(const QString &S);
    // True for a non-empty text of A-Z, a-z, 0-9 and the Polish letters of the Windows-1250
    // range read as codes: U+00A3 A5 AF B3 B9 BF C6 CA D1 D3 E6 EA F1 F3.
    static bool isAlpha(const QString &S);
    // The one character whose code is the 2- or 4-digit hex Value (either case); the character
    // of code 0 for any other length or when a character is not a hex digit.
    static QString HexToStr(const QString &Value);
    // Frees every object the entries hold, then empties the list; nothing for a missing list.
    static void ClearStringList(TStringList *L);
    // Base64: the RFC 4648 standard alphabet with "=" padding, one line. Decoding skips ASCII
    // white space (line breaks included) and accepts missing padding; any other character
    // outside the alphabet, or misplaced "=", makes the input invalid and the result empty.
    // Base64 of the UTF-8 bytes of lData.
    static QString Base64Encode(const QString &lData);
    static QString Base64StrEnc(const QString &lData);
    static QString Base64EncodeB(const QByteArray &lData);
    // The whole stream from position 0 (a sequential one from where it stands), left at its end;
    // "" for a missing or unreadable stream.
    static QString Base64EncodeStream(QIODevice *lStream);
    // The decoded bytes read as UTF-8 (malformed sequences as U+FFFD).
    static QString Base64Decode(const QString &lData);
    static QString Base64Str(const QString &lData);
    // The decoded bytes, one character (U+0000 to U+00FF) per byte.
    static QString Base64DecodeBinary(const QString &lData);
    static QByteArray Base64DecodeB(const QString &lData);
    // A new buffer, open for reading and writing at position 0, holding the decoded bytes
    // (none for invalid input).
    static std::unique_ptr<QBuffer> Base64Stream(const QString &lIn);

    // ---- Dates and times --------------------------------------------------
    static int64_t DateTimeToUnix(TDateTime ConvDate);
    static TDateTime UnixToDateTime(int64_t USec);
    static QString DateTimeToIso8601(TDateTime Value);
    // Raises ZulError when the text is not an XML Schema dateTime.
    static TDateTime DateTimeFromIso8601(const QString &Value);
    static TDateTime julianDayToDateTime(double Value);
    static QString julianDayToDateTimeS(double Value);
    static int64_t CFAbsoluteTimeToUnix(double D);
    static TDateTime CFAbsoluteTimeToDateTime(double D);
    static QString CFAbsoluteTimeToDateTimeStr(double D);
    static QString CFAbsoluteTimeToDateStr(double D);
    static int64_t timeStrToInt(const QString &timeS);
    static double timeStrToFloat(const QString &timeS);
    static double timeStrToDayFraction(const QString &timeS);
    static QString timeIntervalToStr(double timeInterval, bool withMS);
    static int64_t dayTimeInterval(double timeInterval);
    static QString dayTimeIntervalToStr(double timeInterval, bool withMS);
    static QString dateToFriendlyString(TDateTime ds);
    // As above, with lNow for the moment "today", "yesterday" and "the coming week" are counted from.
    static QString dateToFriendlyStringAt(TDateTime ds, TDateTime lNow);
    static int32_t DaysBetween(TDateTime Start, TDateTime Stop);
    static int32_t DaysInMonth(TDateTime D);
    static int32_t AgeCalc(TDateTime D1, TDateTime D2);
    static TDateTime getDate(const QString &S, TDateTime D);
    static QString getDateSExt(const QString &S, TDateTime D, const QString &Lang);
    static QString getDateS(const QString &S, TDateTime D);
    static QString detectDateStr(const QString &S);
    static QString detectTimeStr(const QString &S);
    static QString detectDateTimeStr(const QString &S);
    static TDateTime detectDate(const QString &S);
    static TDateTime detectDateTime(const QString &S);

    // ---- Paths, files and code pages --------------------------------------
    // The URL routines take "/" and "\" alike as folder separators; the file routines use
    // this platform's paths. Failures answer false, 0 or "" unless a comment says it raises.

    // S trimmed, then the part after its last "/" or "\"; all of it when there is none.
    static QString URLExtractFileName(const QString &S);
    // S trimmed, then the part up to and including its last "/" or "\"; "" when there is none.
    static QString URLExtractFilePath(const QString &S);
    // The extension with its dot, read after a query ("?" from the second character on) is cut
    // off; "" when a "/", "\" or ":" comes after the last ".", or there is no ".".
    static QString URLExtractFileExt(const QString &S);
    // URLExtractFileName without its last "." and what follows.
    static QString URLExtractFileNameNoExt(const QString &S);
    // The path, the name without extension, then lExt ("." put in front when missing). An
    // empty lExt removes the extension.
    static QString URLChangeFileExt(const QString &S, const QString &lExt);
    // Every "%20" as a space, then trimmed.
    static QString URLDecode(const QString &S);
    // Trimmed, then every space as "%20".
    static QString URLEncode(const QString &S);
    // URL, then "&" when it has a "?" from its second character on, else "?", then S.
    static QString URLAddParams(const QString &URL, const QString &S);

    // The size in bytes of a file (links followed); 0 when it is missing or no file.
    static int64_t FileSize(const QString &aFile);
    // Copies an existing file; false when the source is missing or the destination exists.
    [[nodiscard]] static bool FileCopy(const QString &aSource, const QString &aDestination);
    // Moves a file; true only when both names are given, the source file exists, nothing
    // stands under the destination name and the move succeeded.
    [[nodiscard]] static bool FileRename(const QString &aSource, const QString &aDestination);
    // FileRename to the same name with its extension replaced by aExt ("." put in front
    // when missing; an empty aExt removes the extension).
    [[nodiscard]] static bool FileRenameExt(const QString &aSource, const QString &aExt);
    // Deletes a file; true when it is gone or was never there, false when deleting failed.
    static bool FileDelete(const QString &aFile);
    // True for an existing file that is no folder (device files count), links followed.
    static bool FileExists(const QString &aName);
    static bool DirectoryExists(const QString &aName);
    // The folder routines first drop one trailing "/" or "\" from the name.
    // Creates the folder and its missing parents; false when that failed.
    static bool CreateDirectory(const QString &aDirectory);
    // Copies the tree of aSource into aDest (created when missing; files there are replaced).
    // True when the source is missing; false when copying failed or aDest lies inside aSource.
    static bool CopyDirectory(const QString &aSource, const QString &aDest);
    // Moves the tree of aSource to aDest, which must not exist; across file systems by copying
    // and deleting. True when the source is missing; false when moving failed.
    static bool MoveDirectory(const QString &aSource, const QString &aDest);
    // Deletes an existing folder, with its contents when lRecursive (links inside are removed,
    // never followed). Raises ZulError with the system's error text when deleting fails.
    static void DeleteDirectory(const QString &aDirectory, bool lRecursive);
    // Appends to L the full names of the files (not subfolders) of the folder matching the
    // wildcard mask (any case; "" means every file), sorted by name. L is not emptied first
    // and stays unchanged when the folder name is empty or the folder is missing.
    static void DirectoryList(const QString &aDirectory, const QString &aMask, QStringList &L);

    // Writes a new ZIP archive aFile (an existing one is replaced) of every file below aPath,
    // Deflate-compressed, under its path relative to aPath with "/" separators and UTF-8 names;
    // with lInFolder the folder's own name and "/" come in front. After each file, lEvent (when
    // given) is called with aFile, the file's index, the number of files minus 1 and lObject.
    // False, and no archive left behind, when aPath is missing or anything fails.
    static bool ZIPFolder(const QString &aFile, const QString &aPath, bool lInFolder,
                          const TZulZipProgressEvent &lEvent = {}, TObject *lObject = nullptr);
    // Extracts every entry of the archive into aPath (created when missing). Every entry is
    // checked before anything is written: an entry whose path is absolute, holds "..", or
    // would land outside aPath through a link, an encrypted entry, more than
    // MaxUnzipEntries entries or more than MaxUnzipBytes in all make it raise ZulError and
    // extract nothing. Raises ZulError too when the archive cannot be read or a file written
    // (files written before that stay).
    static void UnzipFile(const QString &aFile, const QString &aPath);
    static constexpr int64_t MaxUnzipEntries = 100000;
    static constexpr int64_t MaxUnzipBytes = int64_t(4) << 30;

    // True when the file's bytes look like UTF-8 rather than a single-byte code page: in
    // blocks of 128 bytes, continuation bytes (80-BF) after a lead byte (C0 and above) are
    // counted against those after an ASCII byte, and UTF-8 wins ties, so an empty or ASCII
    // file is UTF-8. False when the file cannot be read.
    static bool FileMayBeUTF8(const QString &FileName);
    // L replaced by the lines of the file (split at CR LF, CR or LF; a last line break adds
    // no empty line). A leading "file:///" or "file://" is dropped from the name. lCharset
    // "cp852"/"ibm852" reads DOS Latin-2, "iso-8859-2"/"iso8859-2"/"iso88592" ISO 8859-2;
    // otherwise the code page is recognised: a UTF-16 byte-order mark (either order) reads
    // UTF-16, UTF-8 (mark skipped) when the bytes look like it and are valid, Windows-1250
    // else. L stays unchanged when the file is missing or cannot be read. lPassword is not used.
    static void LoadLinesFromFileExt(const QString &nFile, QStringList &L, const QString &lCharset,
                                     const QString &lPassword);
    static void LoadLinesFromFile(const QString &nFile, QStringList &L);
    // The lines of LoadLinesFromFile, each followed by CR LF; "" for a missing or empty file.
    static QString LoadTextFromFile(const QString &nFile);
    // The text LoadTextFromFile answers for a file holding lBytes (code page recognised,
    // every line followed by CR LF).
    static QString TextFromBytes(const QByteArray &lBytes);
    // Writes lContent to lFileName, replacing it: with a password through
    // TZulCrypt::EncryptTextToFile, otherwise as UTF-8 with a byte-order mark, every line
    // (CR LF, CR or LF split) ending with CR LF. lFileName, or "" when writing failed.
    static QString SaveTextToUTF8File(const QString &lContent, const QString &lFileName,
                                      const QString &lPassword = {});
    // The bytes SaveTextToUTF8File writes for lContent without a password.
    static QByteArray TextToUTF8FileBytes(const QString &lContent);
    // Writes the bytes to the file, replacing it as a whole (never left half-written).
    [[nodiscard]] static bool SaveBinaryToFile(const QByteArray &lContent, const QString &lFileName);
    // Every byte of the stream, read from position 0 (a sequential one from where it
    // stands); empty for a missing or unreadable stream.
    static QByteArray StreamToBytes(QIODevice *lIn);
    // The whole stream (as StreamToBytes) written to the file, replacing it; true when written.
    // Raises ZulError with the system's error text when the file cannot be written.
    static bool StreamToFile(QIODevice *lIn, const QString &lFileName);
    // The bytes written to the file, replacing it; raises as StreamToFile.
    static bool StreamBytesToFile(const QByteArray &lIn, const QString &lFileName);
    // A text holding one byte per character (U+0000-U+00FF, as Base64DecodeBinary gives)
    // written as those bytes; a character above U+00FF as "?". Raises as StreamToFile.
    static bool StringBytesToFile(const QString &lIn, const QString &lFileName);

    // A value of the open registry key Reg: the stored value when it exists under Name and
    // reads as the type asked for (a Boolean from a number, non-zero true, or from "true" and
    // "false"), else Def. Def also for a missing key.
    static int32_t ReadIntFromReg(const ZulRegistry *Reg, const QString &Name, int32_t Def);
    static bool ReadBoolFromReg(const ZulRegistry *Reg, const QString &Name, bool Def);
    static QString ReadStringFromReg(const ZulRegistry *Reg, const QString &Name, const QString &Def);

    // The all-users application-data folder (the first system-wide data folder). Raises
    // ZulError "Could not determine My Documents path" when the system names none.
    static QString GetAppDir();
    // The user's documents folder; raises as GetAppDir.
    static QString GetMyDocumentsDir();
    // The user's temporary folder ending with "/"; "" when the system names none.
    static QString GetTempDir();
    // Milliseconds of the system's monotonic clock (time since start-up), wrapping at 2^32.
    static uint32_t GetTickCount();

    // ---- Shell ------------------------------------------------------------
    // Passed on unchanged to TZulWinUtils (see there for the contracts).
    static void Execute(const QString &S);
    static void OpenURL(const QString &S);
    static void Open(const QString &S);
    [[nodiscard]] static bool SelectDirectory(QWidget *Form, const QString &ATitle, QString &ADir);

    // ---- Colours ----------------------------------------------------------
    // A window colour (int32_t) holds red, green and blue in bits 0-7, 8-15 and 16-23;
    // bits 24-31 are 0 for plain colours, other values (a negative number) mark the window
    // system's own colours. An alpha colour (uint32_t) holds blue, green, red and alpha
    // (255 opaque) in bits 0-7, 8-15, 16-23 and 24-31.

    static void ColorToRGB(int32_t Color, uint8_t &R, uint8_t &G, uint8_t &B);
    static void ColorToRGB(uint32_t Color, uint8_t &A, uint8_t &R, uint8_t &G, uint8_t &B);
    static int32_t RGBToColor(uint8_t R, uint8_t G, uint8_t B);
    static uint32_t RGBToColor(uint8_t A, uint8_t R, uint8_t G, uint8_t B);
    // The colour a text names, any case: "" gives $FF0000FF; "orange"/"clorange" $FFFFB900;
    // "#AARRGGBB"/"$AARRGGBB" an alpha colour; "#RRGGBB"/"$RRGGBB" a window colour;
    // "RRGGBB" an alpha colour with alpha 255; a decimal, "$" or "0x" integer its low
    // 32 bits; otherwise a window colour name, "cl" put in front ("red" is clRed, a text
    // starting "cla" loses those letters first). Raises ZulError naming S when none fits,
    // and for a 7- or 9-character form with a further "#" or "$" inside.
    static uint32_t StrToColor(const QString &S);
    // StrToColor with bits 24-31 cleared; raises as StrToColor.
    static int32_t StrToColorOld(const QString &S);
    // The window colour names StrToColor knows (clBlack ... clWindowText) with their values.
    static const QList<QPair<QString, int32_t>> &NamedColours();
    static uint32_t ChangeAlpha(uint32_t Kolor, uint8_t lAlpha);
    // Skok added to red, green and blue, each held within 0-255; alpha kept.
    static uint32_t ChangeAlphaColor(uint32_t Kolor, int32_t Skok);
    // The same for a window colour (bits 24-31 come back 0); a window-system colour
    // (negative Kolor) comes back unchanged.
    static int32_t ChangeColor(int32_t Kolor, int32_t Skok);
    // "#" and the red, green and blue bytes of an alpha colour as six lower-case hex digits.
    static QString ColorToRGBColor(uint32_t C);
};

// The mark before a Base64 text that stands for bytes (a stored blob, an XML value, a
// database field's text form): "%base64%" followed by the Base64 text.
inline const QString kBase64Mark = QStringLiteral("%base64%");

QString I2S(int64_t S);
int32_t S2I(const QString &S);
bool S2B(const QString &S);
// The variant's text; a null or empty variant gives "".
QString V2S(const QVariant &V);
// A variant holding the object reference; without an object, the number 1.
QVariant ObjToVar(const void *lObject);
// The moment written in the text in the process date format, or lDefault.
TDateTime S2DT(const QString &S, TDateTime lDefault);
