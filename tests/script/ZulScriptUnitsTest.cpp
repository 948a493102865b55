// The runtime library's units as scripts name them: `uses` of Classes, SysUtils, DateUtils
// and IOUtils compiles; the DateUtils routines and the rest of SysUtils (file names, files
// and folders on a temporary folder, the Try... conversions) answer as Delphi's do.
#include "script/ZulScriptEngine.h"
#include "tests/script/ZulScriptFolderTest.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &lText, std::ostream *lOut)
{
    *lOut << '"' << lText.toStdString() << '"';
}

namespace {

class ScriptUnits : public ZulScriptFolderTest
{
protected:
    struct Case
    {
        const char *code;
        const char *result;
    };
    // Each case's code after lPrefix.
    void expectAll(const char *lPrefix, std::initializer_list<Case> lCases)
    {
        for (const Case &c : lCases)
            EXPECT_EQ(run(QString::fromUtf8(lPrefix) + QString::fromUtf8(c.code)), QString::fromUtf8(c.result)) << c.code;
    }
};

} // namespace

TEST_F(ScriptUnits, TheRuntimeUnitsCompileInUsesAndAHostsOwnUnitOfTheNameComesFirst)
{
    TScriptEngine engine;
    ASSERT_TRUE(engine.compile(QStringLiteral("uses Classes, SysUtils, DateUtils, IOUtils, System.SysUtils, System;\n"
                                              "Result := TPath.GetExtension('a.txt') + IntToStr(YearOf(EncodeDate(2024, 1, 2)));")))
        << engine.error().text().toStdString();
    TScriptValue result;
    ASSERT_TRUE(engine.run(result)) << engine.error().text().toStdString();
    EXPECT_EQ(result.toString(), QStringLiteral(".txt2024"));

    engine.setUnitResolver([](const QString &lName) -> std::optional<QString> {
        if (lName.compare(QLatin1String("Classes"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("function Own: string; begin Result := 'own'; end;");
        return std::nullopt;
    });
    ASSERT_TRUE(engine.compile(QStringLiteral("uses SysUtils, Classes; Result := Own;")))
        << engine.error().text().toStdString();
    ASSERT_TRUE(engine.run(result)) << engine.error().text().toStdString();
    EXPECT_EQ(result.toString(), QStringLiteral("own"));
    EXPECT_FALSE(engine.compile(QStringLiteral("uses StrUtils;")));
    EXPECT_EQ(engine.error().text(), QStringLiteral("Unit not found: 'StrUtils' at line 1, column 6"));
}

TEST_F(ScriptUnits, DateUtilsTakesMomentsApartStepsAndMeasuresThem)
{
    const char *prefix = "var T: TDateTime; Y, M, Dd, H, N, S, Ms: Integer;"
                         " const F = 'yyyy-mm-dd hh:nn:ss.zzz'; T := EncodeDateTime(2024, 2, 29, 13, 45, 30, 250);\n";
    expectAll(prefix,
              {{"Result := Format('%d %d %d %d %d %d %d', [YearOf(T), MonthOf(T), DayOf(T), HourOf(T), MinuteOf(T),"
                " SecondOf(T), MilliSecondOf(T)])",
                "2024 2 29 13 45 30 250"},
               {"DecodeDateTime(T, Y, M, Dd, H, N, S, Ms); Result := Format('%d-%d-%d %d:%d:%d.%d', [Y, M, Dd, H, N, S, Ms])",
                "2024-2-29 13:45:30.250"},
               {"Result := Format('%d %d %d %d %d', [DayOfTheWeek(T), DayOfTheYear(T), DaysInMonth(T), DaysInYear(T),"
                " DaysInAMonth(2023, 2)])",
                "4 60 29 366 28"},
               {"Result := BoolToStr(IsInLeapYear(T), True) + BoolToStr(IsValidDate(2023, 2, 29), True)", "TrueFalse"},
               {"Result := FormatDateTime(F, DateOf(T)) + '|' + FormatDateTime(F, TimeOf(T))",
                "2024-02-29 00:00:00.000|1899-12-30 13:45:30.250"},
               {"Result := FormatDateTime(F, IncYear(T))", "2025-02-28 13:45:30.250"},
               {"Result := FormatDateTime(F, IncWeek(T, -1)) + '|' + FormatDateTime(F, IncHour(T, 11))",
                "2024-02-22 13:45:30.250|2024-03-01 00:45:30.250"},
               {"Result := FormatDateTime(F, IncMinute(T, -46)) + '|' + FormatDateTime(F, IncSecond(T, 30)) + '|'"
                " + FormatDateTime(F, IncMilliSecond(T, 750))",
                "2024-02-29 12:59:30.250|2024-02-29 13:46:00.250|2024-02-29 13:45:31.000"},
               {"Result := FormatDateTime(F, StartOfTheMonth(T)) + '|' + FormatDateTime(F, EndOfTheMonth(T))",
                "2024-02-01 00:00:00.000|2024-02-29 23:59:59.999"},
               {"Result := FormatDateTime(F, StartOfTheYear(T)) + '|' + FormatDateTime(F, EndOfTheYear(T)) + '|'"
                " + FormatDateTime(F, StartOfTheDay(T)) + '|' + FormatDateTime(F, EndOfTheDay(T))",
                "2024-01-01 00:00:00.000|2024-12-31 23:59:59.999|2024-02-29 00:00:00.000|2024-02-29 23:59:59.999"},
               // Whole units of the distance, in either order.
               {"Result := Format('%d %d %d', [DaysBetween(EncodeDateTime(2024, 1, 1, 12, 0, 0, 0),"
                " EncodeDateTime(2024, 1, 3, 11, 59, 59, 999)), DaysBetween(EncodeDate(2024, 1, 3), EncodeDate(2024, 1, 1)),"
                " HoursBetween(EncodeDateTime(2024, 1, 3, 11, 59, 59, 999), EncodeDateTime(2024, 1, 1, 12, 0, 0, 0))])",
                "1 2 47"},
               {"Result := Format('%d %d %d %d %d', [MinutesBetween(T, IncMinute(T, 90)), SecondsBetween(T, IncSecond(T, -61)),"
                " MilliSecondsBetween(T, IncMilliSecond(T, 1)), WeeksBetween(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 15)),"
                " MonthsBetween(EncodeDate(2024, 1, 1), EncodeDate(2024, 3, 1))])",
                "90 61 1 2 1"},
               {"Result := YearsBetween(EncodeDate(2020, 2, 29), EncodeDate(2024, 2, 28))", "3"},
               {"Result := Format('%d %d %d %d', [CompareDateTime(T, IncMilliSecond(T, 1)), CompareDate(T, DateOf(T)),"
                " CompareTime(T, EncodeTime(13, 45, 30, 250)), CompareDate(IncDay(T), T)])",
                "-1 0 0 1"},
               {"Result := BoolToStr(SameDate(T, EncodeDate(2024, 2, 29)), True) + BoolToStr(SameDateTime(T, DateOf(T)), True)"
                " + BoolToStr(SameTime(T, IncDay(T)), True)",
                "TrueFalseTrue"},
               {"Result := Format('%d %d %d', [DateTimeToUnix(EncodeDate(2024, 1, 1)),"
                " DateTimeToUnix(EncodeDateTime(1969, 12, 31, 23, 59, 59, 0)), DateTimeToUnix(EncodeDateTime(1969, 12, 31, 23, 59, 59, 500))])",
                "1704067200 -1 0"},
               {"Result := FormatDateTime(F, UnixToDateTime(1704067201))", "2024-01-01 00:00:01.000"},
               // Before day 0 the time of day is a positive fraction too.
               {"Result := FormatDateTime(F, IncHour(EncodeDate(1899, 12, 29), 30))", "1899-12-30 06:00:00.000"},
               {"Result := FormatDateTime(F, IncHour(EncodeDate(1899, 12, 30), -18))", "1899-12-29 06:00:00.000"},
               {"Result := BoolToStr(IsToday(Now), True) + FloatToStr(Tomorrow - Yesterday)", "True2"},
               {"Result := EncodeDateTime(2024, 13, 1, 0, 0, 0, 0)", "error: EConvertError Invalid argument to date encode"},
               {"Result := IncYear(T, 8000)", "error: EConvertError Invalid argument to date encode"},
               {"Result := IncMinute(T, 9000000000000000)", "error: EConvertError Invalid argument to date encode"}});
}

// Values as Free Pascal's DateUtils answers them in Delphi mode; the two messages are Delphi's.
TEST_F(ScriptUnits, DateUtilsNumbersWeeksAsISODoes)
{
    const char *prefix = "var Y, W, Dw, M: Word; const F = 'yyyy-mm-dd hh:nn:ss.zzz';\n"
                         "function Weeks(D: TDateTime): string; begin DecodeDateWeek(D, Y, W, Dw);"
                         " Result := Format('%d %d %d-%d-%d %d ', [WeekOf(D), WeekOfTheYear(D), Y, W, Dw, WeekOfTheMonth(D)]);"
                         " DecodeDateMonthWeek(D, Y, M, W, Dw); Result := Result + Format('%d-%d-%d-%d ', [Y, M, W, Dw]);"
                         " WeekOfTheMonth(D, Y, M); Result := Result + Format('%d/%d ', [Y, M]); WeekOfTheYear(D, Y);"
                         " Result := Result + Format('%d %d %d ', [Y, WeeksInYear(D), NthDayOfWeek(D)])"
                         " + FormatDateTime(F, StartOfTheWeek(D)) + ' ' + FormatDateTime(F, EndOfTheWeek(D)); end;\n";
    expectAll(prefix,
              {{"Result := Weeks(EncodeDateTime(2024, 12, 30, 10, 0, 0, 0))",
                "1 1 2025-1-1 1 2025-1-1-1 2025/1 2025 52 5 2024-12-30 00:00:00.000 2025-01-05 23:59:59.999"},
               {"Result := Weeks(EncodeDate(2021, 1, 3))",
                "53 53 2020-53-7 5 2020-12-5-7 2020/12 2020 52 1 2020-12-28 00:00:00.000 2021-01-03 23:59:59.999"},
               {"Result := Weeks(EncodeDateTime(2024, 2, 29, 13, 45, 0, 0))",
                "9 9 2024-9-4 5 2024-2-5-4 2024/2 2024 52 5 2024-02-26 00:00:00.000 2024-03-03 23:59:59.999"},
               {"Result := Weeks(EncodeDate(2026, 1, 1))",
                "1 1 2026-1-4 1 2026-1-1-4 2026/1 2026 53 1 2025-12-29 00:00:00.000 2026-01-04 23:59:59.999"},
               {"Result := Weeks(EncodeDate(2027, 1, 1))",
                "53 53 2026-53-5 5 2026-12-5-5 2026/12 2026 52 1 2026-12-28 00:00:00.000 2027-01-03 23:59:59.999"},
               {"Result := Weeks(EncodeDate(2024, 3, 31))",
                "13 13 2024-13-7 4 2024-3-4-7 2024/3 2024 52 5 2024-03-25 00:00:00.000 2024-03-31 23:59:59.999"},
               {"Result := Format('%d%d%d%d', [WeeksInAYear(2020), WeeksInAYear(2021), WeeksInAYear(2026), WeeksInAYear(2032)])",
                "53525353"},
               {"Result := FormatDateTime(F, EncodeDateWeek(2020, 53, 7)) + ' ' + FormatDateTime(F, EncodeDateWeek(2025, 1))"
                " + ' ' + FormatDateTime(F, StartOfAWeek(2024, 9, 4)) + ' ' + FormatDateTime(F, EndOfAWeek(2024, 9)) + ' '"
                " + FormatDateTime(F, EndOfAWeek(2024, 9, 3))",
                "2021-01-03 00:00:00.000 2024-12-30 00:00:00.000 2024-02-29 00:00:00.000 2024-03-03 23:59:59.999 "
                "2024-02-28 23:59:59.999"},
               {"Result := FormatDateTime(F, EncodeDateMonthWeek(2024, 3, 5, 7)) + ' '"
                " + FormatDateTime(F, EncodeDateMonthWeek(2026, 1, 1, 1)) + ' ' + FormatDateTime(F, EncodeDateMonthWeek(2024, 9, 1, 3))",
                "2024-04-07 00:00:00.000 2025-12-29 00:00:00.000 2024-09-04 00:00:00.000"},
               {"var T: TDateTime; begin T := 0; Result := BoolToStr(TryEncodeDateWeek(2021, 53, T), True)"
                " + BoolToStr(TryEncodeDateWeek(2020, 53, T, 7), True) + FormatDateTime(' yyyy-mm-dd', T)"
                " + BoolToStr(TryEncodeDateMonthWeek(2024, 9, 1, 3, T), True) + FormatDateTime(' yyyy-mm-dd', T); end.",
                "FalseTrue 2021-01-03True 2024-09-04"},
               {"Result := EncodeDateWeek(2021, 53)", "error: EConvertError (2021, 53, 1) is not a valid DateWeek triplet"},
               {"Result := EncodeDateWeek(2021, 1, 8)", "error: EConvertError (2021, 1, 8) is not a valid DateWeek triplet"},
               {"Result := EncodeDateMonthWeek(2021, 2, 6, 1)",
                "error: EConvertError (2021, 2, 6, 1) is not a valid DateMonthWeek quad"}});
}

TEST_F(ScriptUnits, SysUtilsNamesTheFileNamesPartsInEitherDelimiter)
{
    expectAll("",
              {{"Result := ExtractFilePath('C:\\dir\\sub\\a.txt') + '|' + ExtractFileDir('C:\\dir\\sub\\a.txt')",
                "C:\\dir\\sub\\|C:\\dir\\sub"},
               {"Result := ExtractFileName('/x/y.d\\a.txt') + '|' + ExtractFileExt('/x/a.tar.gz') + '|'"
                " + ExtractFileExt('/x.d/name')",
                "a.txt|.gz|"},
               {"Result := ChangeFileExt('/x.d/name', '.pas') + '|' + ChangeFileExt('a.txt', '')", "/x.d/name.pas|a"},
               {"Result := IncludeTrailingPathDelimiter('/tmp') + '|' + IncludeTrailingPathDelimiter('C:\\x\\') + '|'"
                " + ExcludeTrailingPathDelimiter('/tmp/') + '|' + ExcludeTrailingPathDelimiter('/')",
                "/tmp/|C:\\x\\|/tmp|/"},
               {"Result := ExpandFileName('/a/b/../c.txt') + PathDelim", "/a/c.txt/"}});
}

TEST_F(ScriptUnits, SysUtilsFileRoutinesAnswerFalseWhereTheyFail)
{
    EXPECT_EQ(run(QStringLiteral(
                  "var R: string; procedure Add(B: Boolean); begin R := R + BoolToStr(B, True) + ' '; end;"
                  " begin Add(ForceDirectories(D + '/a/b')); Add(DirectoryExists(D + '/a/b')); Add(FileExists(D + '/a'));"
                  " TFile.WriteAllText(D + '/a/f.txt', 'x'); TFile.WriteAllText(D + '/a/h.txt', 'y');"
                  " Add(FileExists(D + '/a/f.txt')); Add(RenameFile(D + '/a/f.txt', D + '/a/g.txt'));"
                  " Add(RenameFile(D + '/a/g.txt', D + '/a/h.txt')); Add(DeleteFile(D + '/a/g.txt'));"
                  " Add(DeleteFile(D + '/a/g.txt')); Add(DeleteFile(D + '/a/b')); Add(RemoveDir(D + '/a/b'));"
                  " Add(CreateDir(D + '/a/b')); Add(CreateDir(D + '/a/b')); Add(RemoveDir(D + '/a')); Result := R; end.")),
              QStringLiteral("True True False True True False True False False True True False False "));
    QFile kept(fDir.filePath(QStringLiteral("a/h.txt")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("y")) << "a rename never replaces a file";
}

// FindFirst lists a folder as Windows does: the mask in any letter case, hidden entries and
// folders only when asked for, "." and ".." among the folders, in name order; the answers when
// nothing is found are Windows' codes. Not checked with fpc: Free Pascal lists as Linux does.
TEST_F(ScriptUnits, FindFirstAndFindNextWalkAFolderAsWindowsListsIt)
{
    for (const char *name : {"a.txt", "B.TXT", "c.log", ".hidden.txt"}) {
        QFile file(fDir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("abc");
    }
    ASSERT_TRUE(QDir(fDir.path()).mkdir(QStringLiteral("sub")));
    QFile stamped(fDir.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(stamped.open(QIODevice::ReadWrite));
    ASSERT_TRUE(stamped.setFileTime(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 31)), QFileDevice::FileModificationTime));
    stamped.close();
    const char *prefix = "var SR: TSearchRec; R: string; N: Integer;\n"
                         "function Walk(const Mask: string; Attr: Integer): string; begin Result := '';"
                         " if FindFirst(D + Mask, Attr, SR) = 0 then repeat Result := Result + SR.Name + ',';"
                         " until FindNext(SR) <> 0; FindClose(SR); end;\n";
    expectAll(prefix,
              {{"Result := Walk('/*.txt', 0)", "a.txt,B.TXT,"},
               {"Result := Walk('/*.TXT', faHidden)", ".hidden.txt,a.txt,B.TXT,"},
               {"Result := Walk('\\*.*', faDirectory)", ".,..,a.txt,B.TXT,c.log,sub,"},
               {"Result := Walk('/?.t*', faAnyFile)", "a.txt,B.TXT,"},
               {"FindFirst(D + '/s*', faAnyFile, SR); Result := SR.Name + IntToStr(SR.Attr and faDirectory)"
                " + IntToStr(SR.Size); FindClose(SR)",
                "sub160"},
               {"FindFirst(D + '/a.txt', faAnyFile, SR); Result := Format('%d %d %d ', [SR.Size, SR.Attr and faArchive,"
                " SR.Time]) + FormatDateTime('yyyy-mm-dd hh:nn:ss', SR.TimeStamp) + ' '"
                " + FormatDateTime('yyyy-mm-dd hh:nn:ss', FileDateToDateTime(SR.Time)); FindClose(SR)",
                "3 32 1482517935 2024-02-29 13:45:31 2024-02-29 13:45:30"},
               {"Result := Format('%d %d', [FindFirst(D + '/*.none', faAnyFile, SR), FindFirst(D + '/none/*', faAnyFile, SR)])",
                "2 3"},
               {"N := FindFirst(D + '/c.log', faAnyFile, SR); Result := IntToStr(N) + ' ' + IntToStr(FindNext(SR));"
                " FindClose(SR); Result := Result + ' ' + IntToStr(FindNext(SR))",
                "0 18 18"},
               {"Result := FileDateToDateTime(0)", "error: EConvertError Invalid argument to date encode"}});
}

// FormatSettings is the script's own: what it starts with comes from the program, what the script
// writes changes the number and date routines of its engine; a TFormatSettings given to a routine
// changes that call only. Values as Free Pascal answers them in Delphi mode; the message is Delphi's.
TEST_F(ScriptUnits, FormatSettingsChangeTheNumberAndDateTextsOfTheScript)
{
    const char *prefix = "var F: TFormatSettings; X: Double;\n";
    expectAll(prefix,
              {{"Result := FormatSettings.DecimalSeparator + FormatSettings.ThousandSeparator + FormatSettings.DateSeparator"
                " + FormatSettings.TimeSeparator + ' ' + FormatSettings.ShortDateFormat + ' ' + FormatSettings.LongTimeFormat"
                " + ' ' + FormatSettings.ShortTimeFormat + ' ' + FormatSettings.LongMonthNames[1] + FormatSettings.ShortDayNames[7]",
                ".,-: yyyy-mm-dd hh:nn:ss hh:nn JanuarySat"},
               {"F := FormatSettings; F.DecimalSeparator := ','; Result := FloatToStr(2.5, F) + FloatToStr(2.5)", "2,52.5"},
               {"FormatSettings.DecimalSeparator := ','; FormatSettings.ThousandSeparator := '.'; Result := FloatToStr(1234.5)"
                " + ' ' + FormatFloat('#,##0.00', 1234.5) + ' ' + Format('%.2n %.1f %.3e %g', [1234567.891, 2.75, 1234.5, 0.5])"
                " + ' ' + FloatToStr(StrToFloat('3,5') * 2)",
                "1234,5 1.234,50 1.234.567,89 2,8 1,23E+003 0,5 7"},
               {"FormatSettings.DecimalSeparator := ','; Result := StrToFloat('1.5')",
                "error: EConvertError '1.5' is not a valid floating point value"},
               {"FormatSettings.DecimalSeparator := ','; Result := BoolToStr(TryStrToFloat('2,5', X), True) + ' ' + FloatToStr(X)",
                "True 2,5"},
               {"FormatSettings.ShortDateFormat := 'dd/mm/yyyy'; FormatSettings.DateSeparator := '.';"
                " Result := DateToStr(EncodeDate(2024, 2, 29)) + ' ' + DateToStr(StrToDate('01.03.2024')) + ' '"
                " + DateTimeToStr(EncodeDateTime(2024, 2, 29, 13, 5, 7, 0))",
                "29.02.2024 01.03.2024 29.02.2024 13:05:07"},
               {"FormatSettings.LongMonthNames[2] := 'lutego'; FormatSettings.ShortDayNames[5] := 'czw';"
                " Result := FormatDateTime('d mmmm yyyy, ddd', EncodeDate(2024, 2, 29))",
                "29 lutego 2024, czw"},
               {"FormatSettings.TimeSeparator := '.'; Result := FormatDateTime('hh:nn', EncodeTime(13, 5, 0, 0)) + ' '"
                " + TimeToStr(EncodeTime(13, 5, 7, 0)) + ' ' + FormatDateTime('t|tt', EncodeTime(13, 5, 7, 0))",
                "13.05 13.05.07 13.05|13.05.07"},
               {"F := FormatSettings; F.ShortDateFormat := 'dd/mm/yyyy'; F.DateSeparator := '.'; Result := DateToStr(StrToDate('29.02.2024', F))"
                " + ' ' + DateToStr(EncodeDate(2024, 2, 29), F)",
                "2024-02-29 29.02.2024"},
               // A pattern that names itself ends instead of calling itself for ever.
               {"FormatSettings.ShortDateFormat := 'ddddd|'; Result := DateToStr(EncodeDate(2024, 2, 29))", "||"},
               {"Result := FloatToStr(1, 5)", "error: EConvertError TFormatSettings expected"}});
    EXPECT_EQ(run(QStringLiteral("Result := FloatToStr(0.5)")), QStringLiteral("0.5")) << "each engine starts anew";
}

TEST_F(ScriptUnits, SysUtilsConversionsAndComparisons)
{
    expectAll("var I: Integer; X: Double; T: TDateTime;\n",
              {{"I := 7; Result := BoolToStr(TryStrToInt('12x', I), True) + IntToStr(I)"
                " + BoolToStr(TryStrToInt('42', I), True) + IntToStr(I)",
                "False7True42"},
               {"Result := BoolToStr(TryStrToFloat('2.5', X), True) + FloatToStr(X * 2) + BoolToStr(TryStrToFloat('', X), True)",
                "True5False"},
               {"Result := BoolToStr(TryStrToDate('2024-02-29', T), True) + FormatDateTime('dd.mm.yyyy', T)"
                " + BoolToStr(TryStrToDate('2023-02-29', T), True)",
                "True29.02.2024False"},
               {"Result := IntToStr(StrToInt64('9000000000') + StrToInt64Def('x', 1))", "9000000001"},
               {"Result := StrToInt64('9x')", "error: EConvertError '9x' is not a valid integer value"},
               {"Result := BoolToStr(StrToBool('TRUE'), True) + BoolToStr(StrToBool('0'), True) + BoolToStr(StrToBool('-1'), True)"
                " + BoolToStr(StrToBoolDef('tak', True), True)",
                "TrueFalseTrueTrue"},
               {"Result := StrToBool('tak')", "error: EConvertError 'tak' is not a valid boolean value"},
               {"Result := Format('%d %d %d %d', [LastDelimiter('\\/', 'C:\\a/b.txt'), LastDelimiter('.', 'abc'),"
                " AnsiPos('ł', 'żółw'), AnsiCompareText('a', 'B')])",
                "5 0 3 -1"},
               {"Result := BoolToStr(AnsiSameText('ŻÓŁW', 'żółw'), True) + IntToStr(AnsiCompareStr('b', 'b'))", "True0"},
               {"Abort; Result := 'went on'", "error: EAbort Operation aborted"}});
}
