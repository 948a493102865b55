#include "framework/script/ZulPascal.h"
#include "core/ZulXMLBuffers.h"

#include "framework/ZulBaseApp.h"
#include "framework/script/ZulFileDialog.h"
#include "core/ZulCrypt.h"
#include "core/ZulError.h"
#include "core/ZulXMLReader.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &lText, std::ostream *lOut)
{
    *lOut << '"' << lText.toStdString() << '"';
}

namespace {

// Interpreters with a WriteLn host function, boxes caught, a clean registry, and a folder.
class PascalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        fHost = std::make_shared<TScriptLibrary>();
        fHost->addFunction(QStringLiteral("WriteLn"), {0, -1}, [this](TScriptArgs &a) {
            QString line;
            for (int i = 0; i < a.count(); ++i)
                line += a[i].toString();
            fOutput << line;
            return TScriptValue();
        });
        TZulPascal::setMessageSink([this](TZulPascal::TMessageKind lKind, const QString &lText) {
            fBoxes << (lKind == TZulPascal::TMessageKind::Plain ? QStringLiteral("plain:") : QStringLiteral("error:"))
                          + lText;
        });
        TZulScriptLibraries::instance().ClearBufferedFiles();
    }
    void TearDown() override
    {
        TZulPascal::setMessageSink({});
        TZulScriptLibraries::instance().ClearBufferedFiles();
    }

    std::unique_ptr<TZulPascal> make(TZulBaseApp *lApp = nullptr)
    {
        auto pascal = std::make_unique<TZulPascal>(nullptr, nullptr, nullptr, lApp);
        pascal->addLibrary(fHost);
        return pascal;
    }
    std::unique_ptr<TZulPascal> compiled(const QString &lCode)
    {
        auto pascal = make();
        EXPECT_TRUE(pascal->LoadFromCode(lCode, QString()));
        EXPECT_TRUE(pascal->CompileAndRun(true)) << fBoxes.join(QLatin1Char('|')).toStdString();
        return pascal;
    }
    QString path(const QString &lName) const { return fDir.filePath(lName); }
    QString write(const QString &lName, const QString &lText, int lSecondsAgo = 3600)
    {
        const QString file = path(lName);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(lText.toUtf8());
        out.close();
        age(file, lSecondsAgo);
        return file;
    }
    static void age(const QString &lFile, int lSecondsAgo)
    {
        QFile file(lFile);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-lSecondsAgo),
                                     QFileDevice::FileModificationTime));
    }

    QTemporaryDir fDir;
    std::shared_ptr<TScriptLibrary> fHost;
    QStringList fOutput;
    QStringList fBoxes;
};

QString text(const TScriptValue &lValue)
{
    return lValue.toString();
}

// The text a script gets for a routine's answer.
QString text(const TZulRoutineAnswer &lAnswer)
{
    return text(ZulScriptValueOf(lAnswer));
}

} // namespace

// ---- Compiling, running, error texts ---------------------------------------------------------

TEST_F(PascalTest, MainBlockLeavesItsResultAndRoutinesAnswerByName)
{
    auto pascal = compiled(QStringLiteral("function Twice(x: integer): integer; begin Result := x * 2; end;\n"
                                          "Result := 'done';"));
    EXPECT_EQ(text(pascal->LastResult()), "done");
    EXPECT_EQ(text(pascal->RunFunctionIfExists(QStringLiteral("Twice"), {TScriptValue(21)})), "42");
    EXPECT_EQ(text(pascal->RunFunctionIfExists(QStringLiteral("Thrice"))), "@%%$!@");
}

TEST_F(PascalTest, CompileAndRunErrorsAreShownOrRaisedWithTheirTexts)
{
    const struct Case
    {
        const char *code;
        const char *expected;
    } cases[] = {
        {"x := ;", "CodeCompileError:\r\n"},
        // Values their declared type cannot take: compile errors, not an aborted program.
        {"const c: Boolean = '-';", "CodeCompileError:\r\n"},
        {"procedure P(x: Integer = 'a'); begin end;", "CodeCompileError:\r\n"},
        {"raise Exception.Create('boom');", "CodeRunError:\r\nboom at line 1, column 1\r\nFile: job.pas"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const QString file = write(QStringLiteral("job.pas"), QString::fromUtf8(c.code));
        for (const bool raise : {false, true}) {
            fBoxes.clear();
            auto pascal = make();
            pascal->setRaiseError(raise);
            ASSERT_TRUE(pascal->LoadFromFile(file, QString()));
            QString raised;
            bool ok = true;
            try {
                ok = pascal->CompileAndRun(true);
            } catch (const ZulError &e) {
                raised = e.message();
            }
            const QString got = raise ? raised : fBoxes.value(0).mid(6);
            EXPECT_FALSE(raise ? raised.isEmpty() : ok);
            EXPECT_TRUE(got.startsWith(QString::fromUtf8(c.expected))) << got.toStdString();
            EXPECT_TRUE(got.endsWith(QStringLiteral("\r\nFile: job.pas"))) << got.toStdString();
            EXPECT_EQ(fBoxes.size(), raise ? 0 : 1);
        }
    }
}

TEST_F(PascalTest, AMissingFileIsReportedInAPlainBox)
{
    auto pascal = make();
    // A missing file is looked for as its ".kvp" form last, and named so.
    EXPECT_FALSE(pascal->LoadFromFile(path(QStringLiteral("none.txt")), QString()));
    EXPECT_EQ(fBoxes, QStringList{QStringLiteral("plain:Scripter Error - Nie odnaleziono pliku. \r\nFile:")
                                  + path(QStringLiteral("none.kvp"))});
}

// A script file past the bound is refused unread, plain or encrypted, and an include of one
// fails the script that names it.
TEST_F(PascalTest, AScriptFileLargerThanTheBoundIsReportedAndLeftUnread)
{
    for (const char *name : {"big.pas", "big.kvp"}) {
        QFile big(path(QLatin1String(name)));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write("WriteLn('big');");
        ASSERT_TRUE(big.resize(ZulMaxDefinitionFileBytes + 1));
    }
    for (const char *name : {"big.pas", "big.kvp"}) {
        fBoxes.clear();
        auto pascal = make();
        EXPECT_FALSE(pascal->LoadFromFile(path(QLatin1String(name)), QString()));
        EXPECT_EQ(fBoxes, QStringList{QStringLiteral("error:Scripter Error - Plik %1 jest za duży (%2 B, najwięcej %3 B)")
                                          .arg(path(QLatin1String(name)))
                                          .arg(ZulMaxDefinitionFileBytes + 1)
                                          .arg(ZulMaxDefinitionFileBytes)});
    }
    fBoxes.clear();
    const QString job =
        write(QStringLiteral("job.pas"), QStringLiteral("{$uses nothing}\n{$include big.pas}\nWriteLn('job');"));
    auto pascal = make();
    EXPECT_FALSE(pascal->LoadFromFile(job, QString()) && pascal->CompileAndRun(true));
    EXPECT_TRUE(fOutput.isEmpty());
    ASSERT_EQ(fBoxes.size(), 1);
    EXPECT_TRUE(fBoxes[0].contains(QStringLiteral("jest za duży"))) << fBoxes[0].toStdString();
}

TEST_F(PascalTest, LoadsPlainFilesBracketedNamesAddPathsAndDefinitionElements)
{
    write(QStringLiteral("a.pas"), QStringLiteral("WriteLn('a');"));
    auto pascal = make();
    ASSERT_TRUE(pascal->LoadFromFile(QStringLiteral("a.pas"), fDir.path() + QLatin1Char('/')));
    EXPECT_EQ(pascal->Path(), fDir.path() + QLatin1Char('/'));
    ASSERT_TRUE(pascal->CompileAndRun(true));
    ASSERT_TRUE(pascal->LoadFromFile(fDir.path() + QStringLiteral("/^^a.pas"), QString()));
    ASSERT_TRUE(pascal->CompileAndRun(true));
    ASSERT_TRUE(pascal->LoadFromCode(QLatin1Char('[') + path(QStringLiteral("a.pas")) + QLatin1Char(']'), QString()));
    EXPECT_EQ(pascal->FileName(), path(QStringLiteral("a.pas")));
    ASSERT_TRUE(pascal->CompileAndRun(true));

    TXMLDocument document;
    document.LoadFromCode(QStringLiteral("<form><script>WriteLn('xml');</script></form>"));
    document.setActive(true);
    EXPECT_TRUE(pascal->LoadFromXML(document.DocumentElement(), QString(), true));
    EXPECT_EQ(fOutput, (QStringList{"a", "a", "a", "xml"}));
}

TEST_F(PascalTest, AMissingPasFileFallsBackToTheEncryptedKvpAndItsCodeIsNeverWrittenInClear)
{
    TZulScriptLibraries::instance().setScriptKey(QStringLiteral("klucz"));
    const QString kvp = path(QStringLiteral("secret.kvp"));
    ASSERT_EQ(TZulCrypt::EncryptTextToFile(QStringLiteral("WriteLn('tajne');"), kvp, QStringLiteral("klucz")), 0);
    auto pascal = make();
    ASSERT_TRUE(pascal->LoadFromFile(path(QStringLiteral("secret.pas")), QString()));
    EXPECT_EQ(pascal->FileName(), kvp);
    ASSERT_TRUE(pascal->CompileAndRun(true));
    EXPECT_EQ(fOutput, QStringList{"tajne"});
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("compiled32"))));
}

// ---- RunCode -----------------------------------------------------------------------------------

TEST_F(PascalTest, RunCodeSplitsOnlyARoutineNameWithArgumentsAndRunsOtherTextAsProgram)
{
    auto pascal = compiled(QStringLiteral(
        "function f(a, b, c): string; begin Result := a + '|' + b + '|' + VarToStr(c); end;\n"
        "function two(a, b): string; begin Result := a + '|' + VarToStr(b); end;"));
    const struct Case
    {
        bool onlyFunction;
        const char *code;
        std::vector<TScriptValue> input;
        const char *result;
        QStringList output;
    } cases[] = {
        {true, "f:A4:2", {TScriptValue(5)}, "A4|2|5", {}},
        {true, "two::x", {}, "|x", {}},
        {true, "two:a:", {TScriptValue(7)}, "a|7", {}},
        {true, ":two", {}, "@%%$!@", {}},
        {true, "WriteLn('x')", {}, "@%%$!@", {}},
        // Program text, whatever colons it holds, runs in a fresh interpreter.
        {false, "WriteLn('k')", {}, "@##!#$@", {"k"}},
        {false, "var x: string; begin x := 'a:b'; WriteLn(x); end.", {}, "@##!#$@", {"a:b"}},
        {false, "var x; begin x:=1; WriteLn(x + 1); end.", {}, "@##!#$@", {"2"}},
        {false, "WriteLn('c:d')", {}, "@##!#$@", {"c:d"}},
        {false, "WriteLn(", {}, "@%%$!@", {}},
        {false, "   ", {}, "False", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        fOutput.clear();
        EXPECT_EQ(text(pascal->RunCode(c.onlyFunction, QString::fromUtf8(c.code), c.input)), c.result);
        EXPECT_EQ(fOutput, c.output);
    }
    EXPECT_TRUE(fBoxes.isEmpty());
}

TEST_F(PascalTest, ProgramTextNamingAFileThatIsMissingAnswersNothingRan)
{
    auto pascal = compiled(QStringLiteral("procedure Idle; begin end;"));
    const QString missing = QLatin1Char('[') + path(QStringLiteral("none.pas")) + QLatin1Char(']');
    EXPECT_EQ(text(pascal->RunCode(false, missing)), QStringLiteral("@%%$!@"));
    ASSERT_EQ(fBoxes.size(), 1);
    EXPECT_TRUE(fBoxes[0].startsWith(QStringLiteral("plain:Scripter Error - Nie odnaleziono pliku.")));
}

TEST_F(PascalTest, AnErrorInACalledRoutineReachesTheCaller)
{
    auto pascal = compiled(QStringLiteral("procedure Boom; begin raise Exception.Create('x'); end;"));
    EXPECT_THROW(pascal->RunFunctionIfExists(QStringLiteral("Boom")), ZulError);
}

// ---- Walks over a window's interpreters -----------------------------------------------------

TEST_F(PascalTest, AWalkKeepsTheAnswerOfTheInterpreterThatRanTheFunction)
{
    const QString none = QStringLiteral("procedure Other; begin end;");
    const auto says = [](const char *lWord) {
        return QStringLiteral("function Ask: string; begin WriteLn('%1'); Result := '%1'; end;").arg(QLatin1String(lWord));
    };
    const QString stops = QStringLiteral("function Ask: string; begin WriteLn('stop'); Result := BREAKVALUE; end;");
    const struct Case
    {
        const char *name;
        QStringList scripts; // first to last
        bool firstToLast;
        QString result;
        QStringList output;
    } cases[] = {
        {"ran last, then two without it", {none, none, says("ran")}, false, "ran", {"ran"}},
        {"ran first, then two without it", {says("ran"), none, none}, true, "ran", {"ran"}},
        {"every one runs, the last asked answers", {says("a"), says("b")}, false, "a", {"b", "a"}},
        {"a break stops the walk", {says("never"), stops}, false, "@##!#$@", {"stop"}},
        {"a break past one without it stops the walk", {says("never"), stops, none}, false, "@##!#$@", {"stop"}},
        {"a break in load order past one without it", {none, stops, says("never")}, true, "@##!#$@", {"stop"}},
        {"nobody has it", {none, none}, false, "@%%$!@", {}},
        {"nobody to ask", {}, false, "@@%$!@", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fOutput.clear();
        TZulPascalExt window;
        for (const QString &script : c.scripts)
            window.AddObject(compiled(script).release());
        const TZulRoutineAnswer answer = c.firstToLast ? window.RunFunctionIfExistsInLoadOrder(QStringLiteral("Ask"))
                                                  : window.RunFunctionIfExists(QStringLiteral("Ask"));
        EXPECT_EQ(text(answer), c.result);
        EXPECT_EQ(fOutput, c.output);
    }
}

TEST_F(PascalTest, AWindowRunCodeTriesProgramTextUntilAFunctionIsFoundAndReportsNothingFound)
{
    TZulPascalExt empty;
    EXPECT_EQ(text(empty.RunCode(QStringLiteral("Go"))), "@@%$!@");
    EXPECT_EQ(fBoxes, QStringList{QStringLiteral("error:Nie udało się odnaleźć funkcji: Go")});

    fBoxes.clear();
    TZulPascalExt window;
    window.AddObject(compiled(QStringLiteral("function Go: string; begin WriteLn('go'); Result := 'went'; end;")).release());
    window.AddObject(compiled(QStringLiteral("procedure Other; begin end;")).release());
    EXPECT_EQ(text(window.RunCode(QStringLiteral("Go"))), "went");
    EXPECT_EQ(fOutput, QStringList{"go"});
    EXPECT_TRUE(fBoxes.isEmpty());
}

// ---- Timers ------------------------------------------------------------------------------------

TEST_F(PascalTest, TimersRunTheirFunctionAndAFreedTimerIsNeverStartedAgain)
{
    TZulSimpleApp app;
    auto pascal = make(&app);
    auto control = std::make_shared<TScriptLibrary>();
    control->addFunction(QStringLiteral("DropTimer"), {1, 1}, [&pascal](TScriptArgs &a) {
        return TScriptValue(pascal->DeleteTimer(a[0].toString()));
    });
    pascal->addLibrary(control);
    ASSERT_TRUE(pascal->LoadFromCode(QStringLiteral("procedure Tick(n); begin WriteLn('tick ', n); end;\n"
                                                    "procedure Last; begin WriteLn('last'); DropTimer('Once'); end;"),
                                     QString()));
    ASSERT_TRUE(pascal->CompileAndRun(true));

    EXPECT_EQ(pascal->CreateTimer(QStringLiteral("Beat"), 1000, QStringLiteral("Tick:1")), "beat");
    EXPECT_EQ(pascal->CreateTimer(QStringLiteral("BEAT"), 1000, QStringLiteral("Tick:2")), "beat");
    EXPECT_EQ(pascal->CreateTimer(QStringLiteral("Once"), 1000, QStringLiteral("Last")), "once");
    ASSERT_EQ(pascal->Timers().Count(), 3);

    QTimer *beat = pascal->Timers()[0]->Timer();
    pascal->TimerTick(beat);
    EXPECT_TRUE(beat->isActive());
    pascal->TimerTick(pascal->Timers()[2]->Timer());
    EXPECT_EQ(fOutput, (QStringList{"tick 1", "last"}));
    EXPECT_EQ(pascal->Timers().Count(), 2);

    EXPECT_FALSE(pascal->SetStatusTimer(QStringLiteral("beat"), false));
    EXPECT_FALSE(beat->isActive());
    EXPECT_TRUE(pascal->DeleteTimer(QStringLiteral("Beat")));
    ASSERT_EQ(pascal->Timers().Count(), 1);
    EXPECT_EQ(pascal->Timers()[0]->Fnc(), "Tick:2");
    EXPECT_TRUE(pascal->DeleteAllTimers());
    EXPECT_FALSE(pascal->DeleteTimer(QStringLiteral("beat")));

    EXPECT_EQ(make()->CreateTimer(QStringLiteral("x"), 10, QStringLiteral("Tick")), "");
}

// ---- Bounds asked by the caller -------------------------------------------------------------

TEST_F(PascalTest, AScriptThatLoopsForeverIsStoppedByTheCallersBound)
{
    int polls = 0;
    auto pascal = make();
    pascal->setStopCheck([&polls] { return ++polls > 3; });
    TScriptLimits limits;
    limits.maxStringLength = 1000;
    pascal->setLimits(limits);
    for (const char *code : {"while true do;", "var s: string;\nbegin s := 'x'; while true do s := s + s; end."}) {
        SCOPED_TRACE(code);
        fBoxes.clear();
        polls = 0;
        ASSERT_TRUE(pascal->LoadFromCode(QString::fromUtf8(code), QString()));
        EXPECT_FALSE(pascal->CompileAndRun(true));
        ASSERT_EQ(fBoxes.size(), 1);
        EXPECT_TRUE(fBoxes[0].startsWith(QStringLiteral("error:CodeRunError:\r\n"))) << fBoxes[0].toStdString();
    }
}

// ---- Interpreter registry -------------------------------------------------------------------

TEST_F(PascalTest, InterpretersAreFoundByFileAndPageWhileTheyLive)
{
    TObject page;
    write(QStringLiteral("w.pas"), QStringLiteral("WriteLn(1);"));
    auto pascal = make();
    pascal->setPage(&page);
    ASSERT_TRUE(pascal->LoadFromFile(path(QStringLiteral("w.pas")), QString()));
    EXPECT_EQ(TZulPascal::FindInterpreterByFile(path(QStringLiteral("W.PAS")), &page), pascal.get());
    EXPECT_EQ(TZulPascal::FindInterpreterByFile(path(QStringLiteral("w.pas")), nullptr), nullptr);
    EXPECT_EQ(TZulPascal::FindInterpreterByFile(QString(), &page), nullptr);
    pascal.reset();
    EXPECT_EQ(TZulPascal::FindInterpreterByFile(path(QStringLiteral("w.pas")), &page), nullptr);
}

// At the end of the program the interpreters still registered are freed once each:
// one a window set owns leaves the set first, so the set's own end frees nothing twice.
TEST_F(PascalTest, TheInterpretersLeftAtTheEndAreFreedOnceAndTakenOutOfTheirWindowSets)
{
    TObject page;
    write(QStringLiteral("x.pas"), QStringLiteral("WriteLn(1);"));
    TZulPascalExt window;
    for (int i = 0; i < 2; ++i) {
        auto *pascal = make().release();
        pascal->setPage(&page);
        ASSERT_TRUE(pascal->LoadFromFile(path(QStringLiteral("x.pas")), QString()));
        if (i == 0)
            window.AddObject(pascal);
    }
    auto owned = make();
    window.AddObject(owned.get());
    owned.release();
    ASSERT_NE(TZulPascal::FindInterpreterByFile(path(QStringLiteral("x.pas")), &page), nullptr);
    TZulScriptLibraries::instance().AddBufferedFile(path(QStringLiteral("lib.pas")), QStringLiteral("x"), QString(), true);

    TZulPascal::FreeRemaining();
    EXPECT_EQ(TZulPascal::FindInterpreterByFile(path(QStringLiteral("x.pas")), &page), nullptr);
    EXPECT_EQ(window.Count(), 0);
    EXPECT_FALSE(TZulScriptLibraries::instance().IsBufferedFile(path(QStringLiteral("lib.pas"))));
    window.Clear(); // nothing left to free: the sanitizer build would see a second free
}

// A script file that is no UTF-8 is read in the Windows code page, Polish letters kept.
TEST_F(PascalTest, AScriptFileInTheWindowsCodePageIsReadInIt)
{
    const QString file = path(QStringLiteral("cp.pas"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("WriteLn('\xA3\xF3" "d\x9F \xB9\xEA');"); // Łódź ąę in Windows-1250
    out.close();
    auto pascal = make();
    ASSERT_TRUE(pascal->LoadFromFile(file, QString()));
    ASSERT_TRUE(pascal->CompileAndRun(true));
    EXPECT_EQ(fOutput, QStringList{QStringLiteral("Łódź ąę")});
}

// ---- Self and the file dialogs ----------------------------------------------------------------

TEST_F(PascalTest, ScriptsReachTheirOwnInterpreterAsSelf)
{
    write(QStringLiteral("self.pas"),
          QStringLiteral("function Twice(x): integer; begin Result := x * 2; end;\n"
                         "WriteLn(Self.RunFunctionIfExists('Twice', [21]));\n"
                         "WriteLn(Self.RunFunctionIfExists('Missing') = '@%%$!@');\n"
                         "WriteLn(Self.RunCode(False, 'WriteLn(Self.FileName = '''')'));\n"
                         "WriteLn(Self.ClassName, ' ', Self is TNullObject, ' ', Self.FileName = _FILE);\n"
                         "Self.RaiseError := True;\n"));
    auto pascal = make();
    pascal->addLibrary([this] {
        auto lib = std::make_shared<TScriptLibrary>();
        lib->addConstant(QStringLiteral("_FILE"), path(QStringLiteral("self.pas")));
        return lib;
    }());
    ASSERT_TRUE(pascal->LoadFromFile(path(QStringLiteral("self.pas")), QString()));
    ASSERT_TRUE(pascal->CompileAndRun(true)) << fBoxes.join(QLatin1Char('|')).toStdString();
    // The program text ran in an interpreter of its own, whose Self has no file.
    EXPECT_EQ(fOutput, (QStringList{"42", "True", "True", "@##!#$@", "TZulPascal False True"}));
    EXPECT_TRUE(pascal->RaiseError());
}

// A script that loads new code into its own interpreter runs on to its end; the code loaded
// runs at the next compilation, never under the run that loaded it.
TEST_F(PascalTest, CodeLoadedThroughSelfRunsAtTheNextCompilationNotUnderTheRunningScript)
{
    auto pascal = make();
    ASSERT_TRUE(pascal->LoadFromCode(QStringLiteral("WriteLn(1);\n"
                                                    "Self.LoadFromCode('WriteLn(2);', '');\n"
                                                    "WriteLn(3);\n"),
                                     QString()));
    static_cast<void>(pascal->CompileAndRun(true)); // the output shows what ran
    EXPECT_EQ(fOutput, (QStringList{"1", "3"}));
    fOutput.clear();
    ASSERT_TRUE(pascal->CompileAndRun(true)) << fBoxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(fOutput, QStringList{"2"});
}

namespace {

// Answers the next file dialog shown: picks the file and accepts, or cancels.
void answerDialog(const QString &lFile, bool lAccept)
{
    QTimer::singleShot(0, [lFile, lAccept] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (!lAccept) {
            dialog->reject();
            return;
        }
        dialog->selectFile(lFile);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog's own accept, which checks the name
    });
}

} // namespace

TEST_F(PascalTest, TheFileDialogsAnswerTheChosenFileToTheScript)
{
    const QString existing = write(QStringLiteral("in.txt"), QStringLiteral("x"));
    const QString fresh = path(QStringLiteral("out.txt"));
    struct Case
    {
        const char *dialog;
        QString file;
        bool accept;
        QString written;
    };
    const Case cases[] = {
        {"OpenDialog", existing, true, existing},
        {"OpenDialog", existing, false, QStringLiteral("none")},
        {"SaveDialog", fresh, true, fresh},
        {"SaveDialog", fresh, false, QStringLiteral("none")},
    };
    for (const Case &c : cases) {
        fOutput.clear();
        auto pascal = make();
        const QString name = QString::fromLatin1(c.dialog);
        ASSERT_TRUE(pascal->LoadFromCode(
            QStringLiteral("%1.InitialDir := '%2'; %1.Filter := 'Tekst|*.txt|Wszystkie pliki|*.*';\n"
                           "if %1.Execute then WriteLn(%1.FileName) else WriteLn('none');")
                .arg(name, fDir.path()),
            QString()));
        answerDialog(c.file, c.accept);
        ASSERT_TRUE(pascal->CompileAndRun(true)) << fBoxes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(fOutput, QStringList{c.written}) << c.dialog << " " << c.file.toStdString();
    }
}

TEST(ZulFileDialog, WindowsFiltersBecomeNameFilters)
{
    EXPECT_EQ(TZulFileDialog::NameFilters(QStringLiteral("Wszystkie pliki|*.*")),
              QStringList{QStringLiteral("Wszystkie pliki (*.*)")});
    EXPECT_EQ(TZulFileDialog::NameFilters(QStringLiteral("Tekst|*.txt; *.csv|Wszystkie|*.*")),
              (QStringList{QStringLiteral("Tekst (*.txt *.csv)"), QStringLiteral("Wszystkie (*.*)")}));
    EXPECT_EQ(TZulFileDialog::NameFilters(QString()), QStringList());
}

TEST(ZulPascalResults, ParseAndJudgeResultTexts)
{
    QString s = QStringLiteral("kept");
    EXPECT_FALSE(TZulPascal::parseResult(TScriptValue::null(), s));
    EXPECT_FALSE(TZulPascal::parseResult(TScriptValue("@@%$!@"), s));
    EXPECT_FALSE(TZulPascal::parseResult(TScriptValue("@%%$!@"), s));
    EXPECT_EQ(s, "kept");
    EXPECT_TRUE(TZulPascal::parseResult(TScriptValue(12), s));
    EXPECT_EQ(s, "12");
    for (const char *yes : {"true", "YES", "1"})
        EXPECT_TRUE(TZulPascal::resultIsTrue(QString::fromUtf8(yes))) << yes;
    for (const char *no : {"False", "no", "0"})
        EXPECT_TRUE(TZulPascal::resultIsFalse(QString::fromUtf8(no))) << no;
    EXPECT_FALSE(TZulPascal::resultIsTrue(QStringLiteral("tak")));
}
