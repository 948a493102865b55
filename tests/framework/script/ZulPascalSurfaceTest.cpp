#include "framework/script/ZulPascal.h"
#include "framework/script/ZulPascalBind.h"

#include "database/ZulDatabases.h"
#include "core/ZulIniFiles.h"
#include "tests/ZulTestEnvironment.h"
#include "tests/framework/ZulScriptMessageSink.h"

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

// Scripts run through a real interpreter; their result is the main block's Result, and
// their failures the texts the interpreter would show.
class PascalSurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
    }

    // The main block's result; empty with the failure kept in fBoxes when it fails.
    QString run(const QString &lCode, TQamDatabase *lDB = nullptr)
    {
        TZulPascal pascal(nullptr, nullptr, lDB, nullptr);
        pascal.setUsePrecompile(false);
        EXPECT_TRUE(pascal.LoadFromCode(lCode, QString()));
        if (!pascal.CompileAndRun(true))
            return QString();
        return pascal.LastResult().toString();
    }
    QString failure() const { return fBoxes.join(QLatin1Char('|')); }
    QString path(const QString &lName) const { return fDir.filePath(lName); }

    QTemporaryDir fDir;
    QStringList fBoxes;
    ZulTest::ScriptMessageSink fSink{fBoxes};
};

struct Case
{
    const char *code;
    const char *result;
};

} // namespace

// ---- Constants and native functions ---------------------------------------------------------

TEST_F(PascalSurfaceTest, ConstantsHaveTheValuesOfTheTable)
{
    const Case cases[] = {
        {"Result := Length(_NL) = 2", "True"},
        {"Result := Ord(_NL[1]) * 100 + Ord(_NL[2])", "1310"},
        {"Result := I2S(ID_NONE) + I2S(ID_YES) + I2S(ID_NO) + I2S(ID_CANCEL) + I2S(ID_OK)", "40132"},
        {"Result := I2S(ID_YESTOALL) + ',' + I2S(ID_NOTOALL)", "9,8"},
        {"Result := MB_CANCEL * 1000 + MB_OK", "4008"},
        {"Result := MB_YES + MB_NO + MB_ABORT + MB_RETRY + MB_IGNORE + MB_ALL + MB_NOTTOALL", "499"},
        {"Result := I2S(MB_YESNOYESTOALL) + ',' + I2S(MB_YESNONOTOALL) + ',' + I2S(MB_YESNOCANCELYESTOALL)",
         "515,259,519"},
        {"Result := MB_YESNO * 10 + MB_YESNOCANCEL", "37"},
        {"Result := I2S(MT_WARNING) + I2S(MT_ERROR) + I2S(MT_INFORMATION) + I2S(MT_CONFIRMATION)", "0123"},
        {"Result := I2S(BOOL_YES) + I2S(BOOL_NO) + I2S(BOOL_TRUE) + I2S(BOOL_FALSE) + I2S(BOOL_DEFAULT)", "1010-1"},
        {"Result := NOVALUE + BREAKVALUE", "@@%$!@@##!#$@"},
        {"Result := IntToHex(HKEY_CURRENT_USER, 8) + ' ' + IntToHex(HKEY_DYN_DATA, 8)", "80000001 80000006"},
        {"Result := KEY_ALL_ACCESS", "983103"},
        {"Result := CRegKey", "Software\\Kivomar\\Zul Printer"},
        // Without an application base object the folder constants are empty, and the same.
        {"Result := (_PATHAPPDATA = _PATHAPPHOME) and (_PATHAPP = '')", "True"},
    };
    for (const Case &c : cases) {
        fBoxes.clear();
        EXPECT_EQ(run(QString::fromUtf8(c.code)), QString::fromUtf8(c.result)) << c.code << failure().toStdString();
    }
}

TEST_F(PascalSurfaceTest, FileConstantsFollowTheLoadedFile)
{
    const QString file = path(QStringLiteral("sub/show.pas"));
    QDir().mkpath(path(QStringLiteral("sub")));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("Result := _DIRSELF + '|' + _FILESELF;");
    out.close();

    TZulPascal pascal(nullptr, nullptr, nullptr, nullptr);
    pascal.setUsePrecompile(false);
    ASSERT_TRUE(pascal.LoadFromFile(file, QString()));
    ASSERT_TRUE(pascal.CompileAndRun(true)) << failure().toStdString();
    EXPECT_EQ(pascal.LastResult().toString(), path(QStringLiteral("sub/")) + QLatin1Char('|') + file);

    ASSERT_TRUE(pascal.LoadFromCode(QStringLiteral("Result := '[' + _DIRSELF + _FILESELF + ']';"), QString()));
    ASSERT_TRUE(pascal.CompileAndRun(true)) << failure().toStdString();
    EXPECT_EQ(pascal.LastResult().toString(), "[]");
}

TEST_F(PascalSurfaceTest, NativeConversionsAndUtilsClassFunctionsAnswerAsTheProgramDoes)
{
    const Case cases[] = {
        {"Result := D2S(2.5)", "2.5"},
        {"Result := D2S(3)", "3"},
        {"Result := D2S(1.234567)", "1.23457"},
        {"Result := CorrectD2S(2.5)", "2.50"},
        {"Result := S2I('12.7')", "0"},
        {"Result := S2I('42') + 1", "43"},
        {"Result := I2S(-7) + 'x'", "-7x"},
        {"Result := S2D('12,345678') * 2", "24.69136"},
        {"Result := CorrectS2D('1 234,567')", "1234.57"},
        {"Result := CorrectS2S('3')", "3.00"},
        {"Result := CorrectD2D(2.345)", "2.35"},
        {"Result := SSE('a b')", "%SPCENCODE%a#0020b"},
        {"Result := SSD('%SPCENCODE%x#002Cy')", "x,y"},
        {"Result := TZulUtils.ExtractFromString('a;b;c', 1, ';')", "b"},
        {"Result := TZulUtils.CorrectD2S(1.005, 2)", "1.01"},
        {"Result := TZulUtils.URLExtractFileExt('C:\\dir\\file.txt?x')", ".txt"},
        {"Result := TZulUtils.TrimHTML('<b>bold</b>')", "bold"},
        // A var parameter is written back into the script's variables.
        {"var r, g, b: integer; TZulUtils.ColorToRGB($0080FF, r, g, b); Result := I2S(r) + ',' + I2S(g) + ',' + I2S(b)",
         "255,128,0"},
        // A routine that fills a list is handed a TStringList.
        {"var L: TStringList; L := TStringList.Create; TZulUtils.ExplodeStr(L, 'x,,y', ',', True);"
         " Result := I2S(L.Count) + ':' + L[0] + L[1] + L[2]; L.Free;",
         "3:xy"},
        {"Result := TZulCrypt.MD5('abc')", "900150983CD24FB0D6963F7D28E17F72"},
    };
    for (const Case &c : cases) {
        fBoxes.clear();
        EXPECT_EQ(run(QString::fromUtf8(c.code)), QString::fromUtf8(c.result)) << c.code << failure().toStdString();
    }
}

TEST_F(PascalSurfaceTest, AnErrorInsideABoundFunctionIsARunErrorTheScriptCanCatch)
{
    EXPECT_EQ(run(QStringLiteral("try TZulUtils.StrToColor('no colour'); Result := 'no error';"
                                 " except Result := 'caught'; end;")),
              "caught");
    EXPECT_EQ(run(QStringLiteral("TZulUtils.StrToColor('no colour');")), "");
    EXPECT_TRUE(failure().startsWith(QStringLiteral("CodeRunError:"))) << failure().toStdString();
    EXPECT_TRUE(failure().contains(QStringLiteral("no colour"))) << failure().toStdString();
}

// ---- Objects ----------------------------------------------------------------------------------

TEST_F(PascalSurfaceTest, MissingOwnersAreTheNullObjectAndUsingOneIsARunErrorNeverACrash)
{
    EXPECT_EQ(run(QStringLiteral("Result := (DB is TNullObject) and (Home is TNullObject) and (Page is TNullObject)"
                                 " and (Form is TNullObject) and (Main is TNullObject) and (Self is TZulPascal)")),
              "True")
        << failure().toStdString();
    EXPECT_EQ(run(QStringLiteral("Result := (Self.Form = nil) and (Self.FormCreator = nil) and (Self.Page = nil)"
                                 " and (Self.DB = nil)")),
              "True")
        << failure().toStdString();

    const char *uses[] = {"DB.GetValueS('select 1', '')", "Result := DB.Protocol", "Main.Init", "Page.Caption := 'x'"};
    for (const char *use : uses) {
        fBoxes.clear();
        EXPECT_EQ(run(QString::fromUtf8(use)), "") << use;
        EXPECT_TRUE(failure().startsWith(QStringLiteral("CodeRunError:"))) << failure().toStdString();
        EXPECT_TRUE(failure().contains(QStringLiteral("of class TNullObject"))) << failure().toStdString();
    }
}

TEST_F(PascalSurfaceTest, TStringListSortsSplitsAndReadsNamesAsDelphisDoes)
{
    const char *prefix = "var L, M: TStringList; begin L := TStringList.Create; M := TStringList.Create; ";
    const Case cases[] = {
        // A sorted list keeps its order and holds a line once, in any case.
        {"L.Add('b'); L.Add('A'); L.Sorted := True; L.Add('c'); L.Add('a'); Result := L.CommaText + ' '"
         " + IntToStr(L.Add('B')) + IntToStr(L.IndexOf('C'))",
         "A,b,c 12"},
        {"L.Sorted := True; L.Text := 'b' + _NL + 'a' + _NL + 'B'; Result := L.CommaText", "a,b"},
        {"L.Sorted := True; try L.Insert(0, 'x'); except on E: Exception do Result := E.Message; end",
         "Operation not allowed on sorted list"},
        {"L.CaseSensitive := True; L.Add('a'); Result := IntToStr(L.IndexOf('A')) + IntToStr(L.IndexOf('a'))", "-10"},
        {"L.CommaText := 'a, \"b c\",,\"d\"\"e\" f ,'; Result := IntToStr(L.Count) + ' ' + L.CommaText",
         "6 a,\"b c\",,\"d\"\"e\",f,"},
        {"L.Delimiter := ';'; L.StrictDelimiter := True; L.DelimitedText := 'a b;c'; Result := IntToStr(L.Count)"
         " + L.Strings[0] + '|' + L.DelimitedText",
         "2a b|a b;c"},
        {"L.Add(''); Result := L.CommaText", "\"\""},
        {"L.Add('kasa=1'); L.Values['port'] := '7361'; L.Values['KASA'] := '2'; Result := L.Names[1] + L.Values['Kasa']"
         " + L.ValueFromIndex[1] + IntToStr(L.IndexOfName('none')); L.Values['port'] := ''; Result := Result"
         " + IntToStr(L.Count) + L.Strings[0]",
         "port27361-11KASA=2"},
        {"L.Text := 'a' + _NL + 'b' + _NL + 'c'; L.Exchange(0, 2); L.Move(0, 1); L.Insert(3, 'd'); Result := L.CommaText",
         "b,c,a,d"},
        {"L.CommaText := 'x,y'; M.Assign(L); M.AddStrings(L); Result := M.CommaText", "x,y,x,y"},
        {"try L.Move(0, 1); except on E: Exception do Result := E.Message; end", "List index out of bounds (0)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(QString::fromUtf8(prefix) + QString::fromUtf8(c.code) + QStringLiteral("; L.Free; M.Free; end.")),
                  c.result)
            << c.code << failure().toStdString();
}

// Expected values as Free Pascal's TStringList answers them in Delphi mode.
TEST_F(PascalSurfaceTest, TStringListKeepsDuplicatesAsAskedFindsByHalvesAndCarriesObjects)
{
    const char *prefix = "var L, M: TStringList; I: Integer; begin L := TStringList.Create; M := TStringList.Create; ";
    const Case cases[] = {
        {"L.Sorted := True; L.Duplicates := dupAccept; L.Add('b'); L.Add('a'); L.Add('B'); Result := L.CommaText"
         " + IntToStr(L.Count)",
         "a,B,b3"},
        {"L.Sorted := True; L.Duplicates := dupError; L.Add('a'); try L.Add('A'); except on E: EStringListError do"
         " Result := E.Message + IntToStr(L.Count); end",
         "String list does not allow duplicates1"},
        {"L.Sorted := True; L.Add('x'); L.Add('y'); Result := IntToStr(L.Add('X')) + IntToStr(L.Count)", "02"},
        // An unsorted list takes every line, whatever Duplicates says.
        {"L.Duplicates := dupError; L.Add('a'); L.Add('a'); Result := L.Count", "2"},
        {"L.Sorted := True; L.CommaText := 'b,d,f'; Result := BoolToStr(L.Find('d', I), True); Result := Result"
         " + IntToStr(I) + BoolToStr(L.Find('e', I), True); Result := Result + IntToStr(I)"
         " + BoolToStr(L.Find('A', I), True); Result := Result + IntToStr(I) + BoolToStr(L.Find('z', I), True);"
         " Result := Result + IntToStr(I)",
         "True1False2False0False3"},
        {"L.Sorted := True; L.Duplicates := dupAccept; L.CommaText := 'a,b,b,b,c'; Result := BoolToStr(L.Find('B', I),"
         " True); Result := Result + IntToStr(I)",
         "True1"},
        {"L.AddObject('b', TObject(2)); L.AddObject('a', TObject(1)); L.Add('c'); L.Sort; Result :="
         " Format('%d%d%s%d', [Integer(L.Objects[0]), Integer(L.Objects[1]), BoolToStr(Assigned(L.Objects[2]), True),"
         " L.IndexOfObject(TObject(2))]); L.Exchange(0, 2); L.Delete(1); Result := Result + ' ' + L.CommaText"
         " + BoolToStr(Assigned(L.Objects[0]), True) + IntToStr(Integer(L.Objects[1]))",
         "12False1 c,aFalse1"},
        {"L.Add('a'); L.Add('b'); L.InsertObject(0, 'z', M); M.Assign(L); Result := BoolToStr(M.Objects[0] = M, True)"
         " + IntToStr(L.IndexOfObject(M)); M.AddStrings(L); M.Objects[1] := TObject(9); Result := Result"
         " + IntToStr(M.Count) + BoolToStr(M.Objects[3] = M, True) + IntToStr(Integer(M.Objects[1]))",
         "True06True9"},
        // Lines a routine of the program writes anew carry no objects.
        {"L.AddObject('x', M); TZulUtils.ExplodeStr(L, 'a;b', ';', False); Result := L.CommaText"
         " + BoolToStr(Assigned(L.Objects[0]), True)",
         "a,bFalse"},
        {"L.Add('a'); try L.Objects[1] := M; except on E: EStringListError do Result := E.Message; end",
         "List index out of bounds (1)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(QString::fromUtf8(prefix) + QString::fromUtf8(c.code) + QStringLiteral("; L.Free; M.Free; end.")),
                  c.result)
            << c.code << failure().toStdString();
}

// Values as Free Pascal's TList answers them in Delphi mode; the messages, and First and Last
// of an empty list (an error, where Free Pascal answers nil), are Delphi's.
TEST_F(PascalSurfaceTest, TListKeepsAnyValuesInOrderAndSortsByTheScriptsRoutine)
{
    const char *prefix = "function ByValue(A, B: Pointer): Integer; begin Result := Integer(A) - Integer(B); end;"
                         " function Failing(A, B: Pointer): Integer; begin raise EConvertError.Create('bad'); end;"
                         " var L: TList; S: TStringList; begin L := TList.Create; S := TStringList.Create;"
                         " L.Add(Pointer(3)); L.Add(Pointer(1)); L.Insert(0, Pointer(2)); L.Add(nil); ";
    const Case cases[] = {
        {"Result := Format('%d %d%d%s %d%d', [L.Count, Integer(L[0]), Integer(L.Items[1]), BoolToStr(Assigned(L.Last),"
         " True), L.IndexOf(Pointer(1)), L.IndexOf(Pointer(7))])",
         "4 23False 2-1"},
        {"L.Pack; L.Sort(@ByValue); Result := Format('%d %d%d%d', [L.Count, Integer(L.First), Integer(L[1]), Integer(L[2])])",
         "3 123"},
        {"L.Pack; L.Sort(@ByValue); Result := IntToStr(L.Remove(Pointer(2))); Result := Result + IntToStr(L.Remove(Pointer(2))) + ' '"
         " + IntToStr(L.Count); L.Exchange(0, 1); L.Move(0, 1); Result := Result + ' ' + IntToStr(Integer(L[0]))"
         " + IntToStr(Integer(L[1]))",
         "1-1 2 13"},
        {"L.Count := 6; Result := IntToStr(L.Count) + BoolToStr(Assigned(L[5]), True)", "6False"},
        {"L.Add(S); Result := IntToStr(L.IndexOf(S)) + BoolToStr(TStringList(L[4]) = S, True)"
         " + BoolToStr(L.Extract(S) = S, True) + IntToStr(L.Count)",
         "4TrueTrue4"},
        {"try L.Sort(@Failing); except on E: EConvertError do Result := E.Message + IntToStr(Integer(L[0])); end", "bad2"},
        {"try L.Delete(9); except on E: EListError do Result := E.Message; end", "List index out of bounds (9)"},
        {"L.Clear; try L.Last; except on E: EListError do Result := E.Message; end", "List index out of bounds (-1)"},
        {"try L.Insert(5, nil); except on E: EListError do Result := E.Message; end", "List index out of bounds (5)"},
        {"try L.Capacity := 2; except on E: EListError do Result := E.Message; end", "List capacity out of bounds (2)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(QString::fromUtf8(prefix) + QString::fromUtf8(c.code) + QStringLiteral("; S.Free; L.Free; end.")),
                  c.result)
            << c.code << failure().toStdString();
}

TEST_F(PascalSurfaceTest, TStringListWritesAndReadsFiles)
{
    const QString file = path(QStringLiteral("lines.txt"));
    EXPECT_EQ(run(QStringLiteral("var L, M: TStringList; begin L := TStringList.Create; L.Add('żółw'); L.Add('x');"
                                 " L.SaveToFile('%1'); M := TStringList.Create; M.Add('old'); M.LoadFromFile('%1');"
                                 " Result := M.CommaText; try M.LoadFromFile('%1.none'); except on E: EInOutError do"
                                 " Result := Result + '|io|' + IntToStr(M.Count); end; L.Free; M.Free; end.")
                      .arg(file)),
              "żółw,x|io|2")
        << failure().toStdString();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("\xef\xbb\xbf\xc5\xbc\xc3\xb3\xc5\x82w\r\nx\r\n"));
    // A file of the Windows code page is read in it.
    QFile ansi(path(QStringLiteral("ansi.txt")));
    ASSERT_TRUE(ansi.open(QIODevice::WriteOnly));
    ansi.write("\xbf\xf3\xb3w\r\n");
    ansi.close();
    EXPECT_EQ(run(QStringLiteral("var L: TStringList; begin L := TStringList.Create; L.LoadFromFile('%1');"
                                 " Result := L.Strings[0]; L.Free; end.")
                      .arg(ansi.fileName())),
              "żółw")
        << failure().toStdString();
}

// SSP is the interpreter's own engine: its state, the text it compiled and calls of its
// routines; it never reruns or recompiles the script under its own run.
TEST_F(PascalSurfaceTest, SSPIsTheInterpretersEngine)
{
    const Case cases[] = {
        {"Result := (SSP is TatScripter) and (Self.Scripter is TatScripter) and SSP.Running and SSP.Compiled",
         "True"},
        {"var L: TStringList; begin L := SSP.SourceCode; Result := (L.Count > 1) and (Pos('{marker}', L.Text) > 0);"
         " L.Free; end.\r\n{marker}",
         "True"},
        {"function Twice(X: Integer): Integer; begin Result := X * 2; end;"
         " begin Result := I2S(SSP.ExecuteSubroutine('Twice', 21)) + I2S(SSP.ExecuteSubroutine('twice', [4])); end.",
         "428"},
        {"try SSP.ExecuteSubroutine('None'); except on E: Exception do Result := E.Message; end;",
         "Routine not found: None"},
        {"try SSP.Execute; Result := 'ran again'; except on E: Exception do Result := E.Message; end;",
         "The script is running"},
        {"Result := SSP.Compile", "True"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.code)), c.result) << c.code << failure().toStdString();

    // Halt ends the run at the engine's next poll, as a run error.
    EXPECT_EQ(run(QStringLiteral("var I, K: Integer; begin SSP.Halt; for I := 1 to 10000000 do K := K + 1;"
                                 " Result := 'went on'; end.")),
              "");
    EXPECT_TRUE(failure().contains(QStringLiteral("Script stopped"))) << failure().toStdString();
}

// TatScripter.Create makes an engine of the script's own: it compiles the lines its SourceCode
// holds (anew once they changed), runs them and their routines, and its errors reach the script.
TEST_F(PascalSurfaceTest, AScriptMakesAnEngineOfItsOwnAndDrivesIt)
{
    const Case cases[] = {
        {"S.SourceCode.Text := 'function Sq(X: Integer): Integer; begin Result := X * X; end;' + _NL"
         " + 'begin Result := ''ran''; end.'; Result := BoolToStr(S.Compiled, True) + ' ' + BoolToStr(S.Compile, True)"
         " + ' ' + BoolToStr(S.Compiled, True) + ' ' + S.Execute + ' ' + IntToStr(S.ExecuteSubroutine('Sq', 7))"
         " + ' ' + IntToStr(S.SourceCode.Count)",
         "False True True ran 49 2"},
        {"S.SourceCode.Add('Result := 1;'); S.Execute; S.SourceCode[0] := 'Result := 2;'; Result := BoolToStr(S.Compiled,"
         " True) + IntToStr(S.Execute)",
         "False2"},
        {"L := TStringList.Create; L.Add('Result := S2I(''41'') + 1;'); S.SourceCode := L; L.Free; Result := S.Execute",
         "42"},
        {"S.SourceCode.Text := 'Result := 1 div 0;'; try S.Execute; except on E: Exception do Result :="
         " Copy(E.Message, 1, 13); end",
         "CodeRunError:"},
        {"S.SourceCode.Text := 'Result := ;'; try S.Compile; except on E: Exception do Result := Copy(E.Message, 1, 17);"
         " end",
         "CodeCompileError:"},
        {"S.SourceCode.Text := 'Result := 1;'; try S.ExecuteSubroutine('None'); except on E: Exception do Result :="
         " E.Message; end",
         "Routine not found: None"},
        {"L := S.SourceCode; S.Free; S := nil; try L.Add('x'); except on E: Exception do Result := 'gone'; end", "gone"},
        {"try SSP.SourceCode := nil; except on E: Exception do Result := E.Message; end",
         "The script's own source cannot be written"},
    };
    for (const Case &c : cases) {
        fBoxes.clear();
        EXPECT_EQ(run(QStringLiteral("var S: TatScripter; L: TStringList; begin S := TatScripter.Create(nil); ")
                      + QString::fromUtf8(c.code) + QStringLiteral("; if S <> nil then S.Free; end.")),
                  c.result)
            << c.code << failure().toStdString();
    }
}

// Another interpreter's engine, reached through its Self, runs that script and answers its result.
TEST_F(PascalSurfaceTest, AnIdleInterpretersEngineRunsItsScriptWhenAsked)
{
    TZulPascal other(nullptr, nullptr, nullptr, nullptr);
    other.setUsePrecompile(false);
    ASSERT_TRUE(other.LoadFromCode(QStringLiteral("Result := 'other ran'"), QString()));
    TZulPascal pascal(nullptr, nullptr, nullptr, nullptr);
    pascal.setUsePrecompile(false);
    ASSERT_TRUE(pascal.LoadFromCode(
        QStringLiteral("function Drive(P: TZulPascal): string; begin"
                       " Result := BoolToStr(P.Scripter.Compiled, True) + ' ' + BoolToStr(P.Scripter.Compile, True)"
                       " + ' ' + P.Scripter.Execute; end; begin end."),
        QString()));
    ASSERT_TRUE(pascal.CompileAndRun(true)) << failure().toStdString();
    const TScriptValue self = TScriptValue::object(&other, ZulScriptClassOf<TZulPascal>);
    EXPECT_EQ(ZulScriptValueOf(pascal.RunFunctionIfExists(QStringLiteral("Drive"), {self})).toString(), "False True other ran")
        << failure().toStdString();
}

// ---- Settings files ------------------------------------------------------------------------------

TEST_F(PascalSurfaceTest, AScriptReadsAndWritesASettingsFileThroughTIniFile)
{
    const QString file = path(QStringLiteral("settings.ini"));
    {
        TIniFile ini(file, QString(), false);
        ini.WriteString(QStringLiteral("Settings"), QStringLiteral("Name"), QStringLiteral("Kasa 1"));
        ini.WriteInteger(QStringLiteral("Settings"), QStringLiteral("Port"), 9100);
    }
    const QString code = QStringLiteral(
        "var Ini: TIniFile; L: TStringList;\n"
        "Ini := TIniFile.Create('%1');\n"
        "L := TStringList.Create;\n"
        "Ini.ReadFields('Settings', L);\n"
        "Result := Ini.ReadString('Settings', 'Name', '?') + '|' + I2S(Ini.ReadInteger('Settings', 'Port', 0) + 1)\n"
        "  + '|' + Ini.ReadString('Settings', 'Missing', 'default') + '|' + L.Text;\n"
        "Ini.WriteInteger('Settings', 'Port', 9101);\n"
        "Ini.WriteBool('Other', 'Enabled', True);\n"
        "Ini.Free; L.Free;")
                             .arg(file);
    EXPECT_EQ(run(code), "Kasa 1|9101|default|Port\r\nName\r\n") << failure().toStdString();

    TIniFile ini(file, QString(), false);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Settings"), QStringLiteral("Port"), 0), 9101);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Settings"), QStringLiteral("Name"), QString()), "Kasa 1");
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Other"), QStringLiteral("Enabled"), false));
}

// ---- Database -------------------------------------------------------------------------------------

TEST_F(PascalSurfaceTest, AScriptQueriesAndWritesRowsThroughDBAndTQamInsertUpdateRow)
{
    const auto db = TQamDatabase::CreateSQLite(path(QStringLiteral("shop.db")), QString());
    ASSERT_TRUE(db);
    db->ExecSQL(QStringLiteral("create table items (id integer primary key autoincrement, name varchar(40), qty integer,"
                               " price numeric(10,2))"));
    db->ExecSQL(QStringLiteral("insert into items (name, qty, price) values ('pen', 3, 2.5)"));

    const QString code = QStringLiteral(
        "var R: TQamInsertUpdateRow; T: TQamTable; S: string; id: integer;\n"
        "R := TQamInsertUpdateRow.Create(DB, 'items');\n"
        "R.AddS('name', 'varchar', 'ink');\n"
        "R.AddL('qty', 'integer', 7);\n"
        "R.AddF('price', 'numeric', 1.25);\n"
        "id := R.Execute(0);\n"
        "R.Free;\n"
        "R := DB.InsertUpdateRow('items');\n"
        "R.AddL('qty', 'integer', 4);\n"
        "R.Execute(1);\n"
        "T := DB.GetAll('select name, qty from items order by id');\n"
        "while not T.EOF do begin S := S + T.FieldByName('name') + '=' + I2S(T.GetFieldValueL('qty')) + ';'; T.Next; end;\n"
        "Result := I2S(id) + ':' + S + I2S(DB.CountSQL('select count(*) from items'));");
    EXPECT_EQ(run(code, db.get()), "2:pen=4;ink=7;2") << failure().toStdString();
    EXPECT_EQ(db->GetValueS(QStringLiteral("select price from items where id = 2"), QString()), "1.25");
}

TEST_F(PascalSurfaceTest, WritingDBOffersTheNewConnectionToTheScript)
{
    const auto db = TQamDatabase::CreateSQLite(path(QStringLiteral("one.db")), QString());
    TZulPascal pascal(nullptr, nullptr, nullptr, nullptr);
    pascal.setUsePrecompile(false);
    ASSERT_TRUE(pascal.LoadFromCode(QStringLiteral("function Kind: string; begin if DB is TNullObject then Result := 'none'"
                                                   " else Result := DB.GetValueS('select 40 + 2', ''); end;"),
                                    QString()));
    ASSERT_TRUE(pascal.CompileAndRun(false));
    EXPECT_EQ(ZulScriptValueOf(pascal.RunFunctionIfExists(QStringLiteral("Kind"))).toString(), "none");
    pascal.setDB(db.get());
    EXPECT_EQ(ZulScriptValueOf(pascal.RunFunctionIfExists(QStringLiteral("Kind"))).toString(), "42");
    pascal.setDB(nullptr);
    EXPECT_EQ(ZulScriptValueOf(pascal.RunFunctionIfExists(QStringLiteral("Kind"))).toString(), "none");
}

// ---- XML and JSON ----------------------------------------------------------------------------------

TEST_F(PascalSurfaceTest, AScriptReadsADocumentThroughTheProgramsXMLReader)
{
    const QString code = QStringLiteral(
        "var D: TXMLDocument; N: IXMLNode; S: string; i: integer;\n"
        "D := TXMLDocument.Create;\n"
        "D.LoadFromCode('<root><item name=\"a\" qty=\"3\">one</item><item name=\"b\">two</item></root>');\n"
        "D.Active := True;\n"
        "for i := 0 to D.DocumentElement.ChildNodes.Count - 1 do begin\n"
        "  N := D.DocumentElement.ChildNodes[i];\n"
        "  S := S + N.getAttr('name', '') + N.Text + I2S(N.getAttr('qty', 0)) + ';';\n"
        "end;\n"
        "Result := S + D.DocumentElement.FindNode('item', 'name', 'b').Text;\n"
        "D.Free;");
    EXPECT_EQ(run(code), "aone3;btwo0;two") << failure().toStdString();
}

TEST_F(PascalSurfaceTest, JSONIsParsedAndBuiltThroughTheJSONClasses)
{
    const Case cases[] = {
        {"var V: TJSONValue; V := TJSONObject.ParseJSONValue('{\"a\":1,\"b\":[true,\"x\"],\"c\":{\"d\":\"e\"}}');"
         " Result := V.GetValue('a').Value + '|' + TJSONArray(V.GetValue('b')).Items[1].Value + '|'"
         " + V.FindValue('c.d').Value + '|' + I2S(TJSONArray(V.GetValue('b')).Count) + '|' + V.FindValue('b[0]').ToJSON;",
         "1|x|e|2|true"},
        {"Result := Assigned(TJSONObject.ParseJSONValue('{broken'))", "False"},
        {"var V: TJSONValue; V := TJSONObject.ParseJSONValue('[1,2]');"
         " Result := (V is TJSONArray) and not (V is TJSONObject)",
         "True"},
        {"var O: TJSONObject; A: TJSONArray; O := TJSONObject.Create; A := TJSONArray.Create;"
         " A.Add('x'); A.Add(2); A.Add(TJSONObject.Create.AddPair('k', 'v'));"
         " O.AddPair('name', 'Kasa \"1\"'); O.AddPair('n', 2.5); O.AddPair('ok', True); O.AddPair('list', A);"
         " O.AddPair(TJSONPair.Create('s', TJSONString.Create('t')));"
         " A.Free; Result := O.ToJSON;",
         "{\"list\":[\"x\",2,{\"k\":\"v\"}],\"n\":2.5,\"name\":\"Kasa \\\"1\\\"\",\"ok\":true,\"s\":\"t\"}"},
        {"var O: TJSONObject; O := TJSONObject.Create; O.AddPair('a', 'b');"
         " Result := O.Pairs[0].JsonString.Value + '=' + O.Pairs[0].JsonValue.Value + ' ' + I2S(O.Count);",
         "a=b 1"},
    };
    for (const Case &c : cases) {
        fBoxes.clear();
        EXPECT_EQ(run(QString::fromUtf8(c.code)), QString::fromUtf8(c.result)) << c.code << failure().toStdString();
    }
}

// ---- Processes and the registry ---------------------------------------------------------------------

TEST_F(PascalSurfaceTest, TProcessRunsAProgramAndKeepsItsOutputAndExitStatus)
{
    const QString code = QStringLiteral(
        "var P: TProcess;\n"
        "P := TProcess.Create(nil);\n"
        "P.Executable := '/bin/echo';\n"
        "P.Parameters.Add('hello');\n"
        "P.Parameters.Add('world');\n"
        "P.Options := [poWaitOnExit, poUsePipes];\n"
        "P.Execute;\n"
        "Result := P.Output + I2S(P.ExitStatus) + BoolToStr(P.Running, True);\n"
        "P.Free;");
    EXPECT_EQ(run(code), "hello world\n0False") << failure().toStdString();
}

TEST_F(PascalSurfaceTest, RunCommandPassesOnlyTheNonEmptyParametersAndAnswersTheMarkWhenItFails)
{
    const Case cases[] = {
        {"Result := RunCommand('/bin/echo', ';a;;b c;', 'unused')", "a b c\n"},
        {"Result := RunCommand('/bin/false', '', '')", "@@"},
        {"Result := RunCommand('/no/such/program', 'x', '')", "@@"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.code)), QString::fromUtf8(c.result)) << c.code << failure().toStdString();
}

TEST_F(PascalSurfaceTest, ShellExecuteStartsAProgramAndAnswersAsTheShellDoes)
{
    const Case cases[] = {
        {"Result := ShellExecute(0, 'open', '/no/such/file', '', '', 1)", "2"},
        {"Result := ShellExecute(0, 'open', '/bin/true', '', '', 1) > 32", "True"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.code)), QString::fromUtf8(c.result)) << c.code << failure().toStdString();
}

TEST_F(PascalSurfaceTest, SetRootKeyTakesTheRootKeysByNameInAnyCaseAndAnswersFalseForOthers)
{
    ZulSavedEnvironment environment{"XDG_CONFIG_HOME"};
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
    const Case cases[] = {
        {"var R: TRegistry; R := TRegistry.Create; Result := BoolToStr(SetRootKey(R, 'hkey_local_machine'), True)"
         " + IntToHex(R.RootKey, 8); R.Free;",
         "True80000002"},
        {"var R: TRegistry; R := TRegistry.Create; R.RootKey := HKEY_USERS;"
         " Result := BoolToStr(SetRootKey(R, 'HKCU'), True) + IntToHex(R.RootKey, 8); R.Free;",
         "False80000003"},
        {"var R: TRegistry; R := TRegistry.Create; Result := BoolToStr(SetRootKey(R, 'HKEY_BOGUS'), True)"
         " + IntToHex(R.RootKey, 8); R.Free;",
         "False80000001"},
        {"var S: TStringList; S := TStringList.Create; Result := BoolToStr(SetRootKey(S, 'HKEY_USERS'), True); S.Free;",
         "False"},
        {"Result := BoolToStr(SetRootKey(5, 'HKEY_USERS'), True)", "False"},
    };
    for (const Case &c : cases) {
        fBoxes.clear();
        EXPECT_EQ(run(QString::fromUtf8(c.code)), QString::fromUtf8(c.result)) << c.code << failure().toStdString();
    }
}
