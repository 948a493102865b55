// TZulUtils: the class functions every layer uses for amount and number text,
// strings and their encodings, and dates; plus the free conversion functions
// I2S, S2I, S2B, V2S, ObjToVar and S2DT. None of them raises for bad input
// (DateTimeFromIso8601 excepted): each answers the fall-back its comment names.
#pragma once

#include "ZulClasses.h"
#include "ZulDateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>

class QBuffer;
class QIODevice;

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
};

QString I2S(int64_t S);
int32_t S2I(const QString &S);
bool S2B(const QString &S);
// The variant's text; a null or empty variant gives "".
QString V2S(const QVariant &V);
// A variant holding the object reference; without an object, the number 1.
QVariant ObjToVar(const void *lObject);
// The moment written in the text in the process date format, or lDefault.
TDateTime S2DT(const QString &S, TDateTime lDefault);
