#include "framework/script/ZulPascal.h"
#include "framework/script/ZulPascalCode.h"
#include "framework/script/ZulPascalLibs.h"

#include "core/ZulError.h"
#include "tests/framework/ZulScriptMessageSink.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A folder of scripts, a clean library registry, caught boxes and a WriteLn host function.
class PascalCodeTest : public ::testing::Test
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
        TZulScriptLibraries::instance().ClearBufferedFiles();
    }
    void TearDown() override
    {
        TZulScriptLibraries::instance().ClearBufferedFiles();
    }

    QString path(const QString &lName) const { return fDir.filePath(lName); }
    // Written an hour ago, so a code file written now is newer.
    QString write(const QString &lName, const QByteArray &lText, int lSecondsAgo = 3600)
    {
        const QString file = path(lName);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(lText);
        out.close();
        setTime(file, QDateTime::currentDateTime().addSecs(-lSecondsAgo));
        return file;
    }
    static void setTime(const QString &lFile, const QDateTime &lTime)
    {
        QFile file(lFile);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(lTime, QFileDevice::FileModificationTime));
    }
    // Loads and runs the file in a fresh interpreter; whether the code file stood in.
    bool runFile(const QString &lFile)
    {
        TZulPascal pascal(nullptr, nullptr, nullptr, nullptr);
        pascal.addLibrary(fHost);
        EXPECT_TRUE(pascal.LoadFromFile(lFile, QString()));
        EXPECT_TRUE(pascal.CompileAndRun(true)) << fBoxes.join(QLatin1Char('|')).toStdString();
        return pascal.LoadedFromCodeFile();
    }
    QString preprocess(const QString &lCode, QStringList &lLibs, const QString &lFile = QString())
    {
        return TZulPascal::Preprocesor(lCode, lLibs, lFile);
    }

    QTemporaryDir fDir;
    std::shared_ptr<TScriptLibrary> fHost;
    QStringList fOutput;
    QStringList fBoxes;
    ZulTest::ScriptMessageSink fSink{fBoxes};
};

} // namespace

// ---- Preprocessor ---------------------------------------------------------------------------

TEST_F(PascalCodeTest, UsesDirectivesBecomeUsesClausesOfTheRegisteredLibraries)
{
    auto &registry = TZulScriptLibraries::instance();
    const QString tools = path(QStringLiteral("lib/tools.pas"));
    const QString base = path(QStringLiteral("lib/base.pas"));
    registry.AddBufferedFile(base, QStringLiteral("unit base; interface implementation end."), QString(), false);
    registry.AddBufferedFile(tools, QStringLiteral("{$uses base}\nunit tools;"), QString(), false);
    const struct Case
    {
        const char *code;
        const char *text;
        QStringList libs;
    } cases[] = {
        {"{$uses Tools, Missing}\nx;", "uses Tools;\nx;", {base, tools}},
        {"{$USES base}", "uses base;", {base}},
        {"{$uses Missing}x", "x", {}},
        {"s := '{$uses Tools}';", "s := '{$uses Tools}';", {}},
        {"{$uses Tools", "{$uses Tools", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        QStringList libs;
        EXPECT_EQ(preprocess(QString::fromUtf8(c.code), libs), QString::fromUtf8(c.text));
        EXPECT_EQ(libs, c.libs);
    }
    EXPECT_EQ(registry.LoadCacheFile(tools), "uses base;\nunit tools;");
    EXPECT_EQ(registry.LoadCacheFileLibs(tools), base);
}

TEST_F(PascalCodeTest, ALibraryThatUsesItselfIsAnalysedOnceAndNamesItself)
{
    auto &registry = TZulScriptLibraries::instance();
    const QString self = path(QStringLiteral("self.pas"));
    registry.AddBufferedFile(self, QStringLiteral("{$uses self}"), QString(), false);
    registry.AnalyseBufferedFiles();
    EXPECT_EQ(registry.LoadCacheFile(self), "uses self;");
    EXPECT_EQ(registry.LoadCacheFileLibs(self), self);
}

TEST_F(PascalCodeTest, SelfIncludeAndModuleDirectivesAreResolved)
{
    write(QStringLiteral("one.inc"), "ONE;");
    write(QStringLiteral("two.inc"), "TWO;");
    const QString tools = path(QStringLiteral("tools.pas"));
    TZulScriptLibraries::instance().AddBufferedFile(tools, QStringLiteral("unit tools;"), QString(), true);
    TZulScriptLibraries::instance().AddBufferedFile(path(QStringLiteral("shared.pas")), QStringLiteral("SHARED;"),
                                                   QString(), true);
    const QString file = path(QStringLiteral("main.pas"));
    const struct Case
    {
        const char *code;
        QString text;
    } cases[] = {
        {"a{$self$}b", QStringLiteral("a") + file + QStringLiteral("b")},
        {"{$include one.inc, two.inc}", "ONE;\r\nTWO;\r\n"},
        {"{$INCLUDE shared, nothing}!", "SHARED;!"},
        {"{$ifmodule tools}x{$endif}", "{$ifmodule tools}x{$endif}"},
        {"a\r\n{$ifmodule none}\r\n{$IFMODULE tools}y{$ENDIF}\r\nz{$endif}b", "a\r\n\r\n\r\nb"},
        {"{$ifmodule none}never closed", "{$ifmodule none}never closed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        QStringList libs;
        EXPECT_EQ(preprocess(QString::fromUtf8(c.code), libs, file), c.text);
    }
}

TEST_F(PascalCodeTest, IncludesResolveAgainstTheIncludingFilesFolderAndAreBoundedInDepth)
{
    write(QStringLiteral("sub/part.inc"), "{$include inner/leaf.inc}PART;");
    write(QStringLiteral("sub/inner/leaf.inc"), "LEAF;");
    write(QStringLiteral("leaf.inc"), "WRONG;");
    write(QStringLiteral("loop.inc"), "{$include loop.inc}");
    QStringList libs;
    // The working folder never counts, even when it holds a file of the name.
    const QString saved = QDir::currentPath();
    QDir::setCurrent(fDir.path());
    EXPECT_EQ(preprocess(QStringLiteral("{$include part.inc}"), libs, path(QStringLiteral("sub/main.pas"))),
              "LEAF;\r\nPART;\r\n");
    EXPECT_EQ(preprocess(QStringLiteral("{$include leaf.inc}"), libs, QString()), "");
    QDir::setCurrent(saved);
    try {
        preprocess(QStringLiteral("{$include loop.inc}"), libs, path(QStringLiteral("main.pas")));
        ADD_FAILURE() << "an include of itself must stop";
    } catch (const ZulError &e) {
        EXPECT_EQ(e.message(), "Zbyt głęboko zagnieżdżone dyrektywy {$include}: loop.inc");
    }
}

TEST_F(PascalCodeTest, UsesIsPreprocessedOnlyWhenItStartsWithinTheFirstHundredAndOneCharacters)
{
    TZulScriptLibraries::instance().AddBufferedFile(path(QStringLiteral("tools.pas")),
                                                   QStringLiteral("unit tools; interface\n"
                                                                  "function Twice(x: integer): integer;\n"
                                                                  "implementation\n"
                                                                  "function Twice(x: integer): integer; begin Result := x * 2; end;\n"
                                                                  "end."),
                                                   QString(), false);
    for (const int padding : {100, 101}) {
        SCOPED_TRACE(padding);
        fOutput.clear();
        fBoxes.clear();
        TZulPascal pascal(nullptr, nullptr, nullptr, nullptr);
        pascal.addLibrary(fHost);
        ASSERT_TRUE(pascal.LoadFromCode(QString(padding, QLatin1Char(' ')) + QStringLiteral("{$uses tools}\nWriteLn(Twice(21));"),
                                        QString()));
        EXPECT_EQ(pascal.CompileAndRun(true), padding == 100);
        EXPECT_EQ(fOutput, padding == 100 ? QStringList{"42"} : QStringList{});
    }
}

TEST_F(PascalCodeTest, ALibraryThatDoesNotCompileIsNamedInTheError)
{
    TZulScriptLibraries::instance().AddBufferedFile(path(QStringLiteral("bad.pas")),
                                                   QStringLiteral("unit bad; interface implementation x := ; end."),
                                                   QString(), false);
    TZulPascal pascal(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(pascal.LoadFromCode(QStringLiteral("{$uses bad}\nx;"), path(QStringLiteral("main.pas"))));
    EXPECT_FALSE(pascal.CompileAndRun(true));
    ASSERT_EQ(fBoxes.size(), 1);
    EXPECT_TRUE(fBoxes[0].startsWith(QStringLiteral("CodeLibCompileError:\r\n"))) << fBoxes[0].toStdString();
    EXPECT_TRUE(fBoxes[0].endsWith(QStringLiteral("\n (main.pas) File: bad.pas"))) << fBoxes[0].toStdString();
}

TEST_F(PascalCodeTest, ClearPrecompiledFilesDeletesOnlyCodeFiles)
{
    write(QStringLiteral("a.code"), "x");
    write(QStringLiteral("a.pas"), "x");
    write(QStringLiteral("compiled32/b.pas.code"), "x");
    write(QStringLiteral("other/c.code"), "x");
    TZulScriptLibraries::ClearPrecompiledFiles({fDir.path()});
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("a.code"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("compiled32/b.pas.code"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("a.pas"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("other/c.code"))));
}

// ---- Compiled-code files ---------------------------------------------------------------------

TEST_F(PascalCodeTest, ACodeFileIsWrittenInItsOwnFormatAndStandsInForTheScriptNextTime)
{
    const QString script = write(QStringLiteral("job.pas"), "WriteLn('job');");
    EXPECT_FALSE(runFile(script));
    QFile code(path(QStringLiteral("compiled32/job.pas.code")));
    ASSERT_TRUE(code.open(QIODevice::ReadOnly));
    EXPECT_EQ(code.read(6), QByteArray("ZULS\x00\x01", 6));
    code.close();
    EXPECT_TRUE(runFile(script));
    EXPECT_EQ(fOutput, (QStringList{"job", "job"}));
}

TEST_F(PascalCodeTest, AStaleForeignOrDamagedCodeFileIsIgnoredAndTheScriptCompiledAgain)
{
    auto &registry = TZulScriptLibraries::instance();
    const QString lib = path(QStringLiteral("tools.pas"));
    const QString libText = QStringLiteral("unit tools; interface implementation end.");
    const struct Case
    {
        const char *name;
        std::function<void(const QString &script, const QString &code)> change;
    } cases[] = {
        {"the script written at the same time",
         [](const QString &script, const QString &code) { setTime(code, QFileInfo(script).lastModified()); }},
        {"the script changed, its time put back",
         [&](const QString &script, const QString &) {
             const QDateTime time = QFileInfo(script).lastModified();
             write(QStringLiteral("job.pas"), "{$uses tools}{$include part.inc}\nWriteLn('new');");
             setTime(script, time);
         }},
        {"an included file changed",
         [&](const QString &, const QString &) { write(QStringLiteral("part.inc"), "WriteLn('other');", 60); }},
        {"an included file newer than the code",
         [&](const QString &, const QString &code) {
             setTime(path(QStringLiteral("part.inc")), QFileInfo(code).lastModified().addSecs(10));
         }},
        {"the buffered library changed",
         [&](const QString &, const QString &) { registry.AddBufferedFile(lib, libText + QLatin1Char(' '), QString(), true); }},
        {"the buffered library dropped", [&](const QString &, const QString &) { registry.DelBufferedFile(lib); }},
        {"a foreign file", [&](const QString &, const QString &) { write(QStringLiteral("compiled32/job.pas.code"), "hello", 0); }},
        {"another version",
         [&](const QString &, const QString &code) {
             QFile file(code);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(5);
             file.write("\x02");
         }},
        {"a damaged body",
         [&](const QString &, const QString &code) {
             QFile file(code);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(file.size() - 40);
             file.write("#");
         }},
        {"a cut file",
         [&](const QString &, const QString &code) {
             QFile file(code);
             ASSERT_TRUE(file.resize(file.size() - 3));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path(QStringLiteral("compiled32"))).removeRecursively();
        registry.AddBufferedFile(lib, libText, QString(), true);
        write(QStringLiteral("part.inc"), "WriteLn('part');");
        const QString script = write(QStringLiteral("job.pas"), "{$uses tools}{$include part.inc}\nWriteLn('job');");
        const QString code = path(QStringLiteral("compiled32/job.pas.code"));
        EXPECT_FALSE(runFile(script));
        ASSERT_TRUE(runFile(script)); // the code file holds when nothing changed
        c.change(script, code);
        EXPECT_FALSE(runFile(script));
        EXPECT_TRUE(fBoxes.isEmpty()) << fBoxes.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(PascalCodeTest, ALoadFromTheCodeFileRunsTheTextItWasMadeFrom)
{
    TZulScriptLibraries::instance().AddBufferedFile(
        path(QStringLiteral("tools.pas")),
        QStringLiteral("unit tools; interface\nfunction Twice(x: integer): integer;\nimplementation\n"
                       "function Twice(x: integer): integer; begin Result := x * 2; end;\nend."),
        QString(), true);
    write(QStringLiteral("part.inc"), "WriteLn('part');");
    const QString script = write(QStringLiteral("job.pas"), "{$uses tools}{$include part.inc}\nWriteLn(Twice(2));");
    EXPECT_FALSE(runFile(script));
    EXPECT_TRUE(runFile(script));
    EXPECT_EQ(fOutput, (QStringList{"part", "4", "part", "4"}));
}
