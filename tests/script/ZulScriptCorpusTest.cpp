// Runs every script of the conformance corpus (tests/script/corpus/<group>/<name>.pas)
// and checks what it writes, or the compile or run error its header names. Each runs on a
// thread with a worker's stack, as the program runs scripts.
#include "script/ZulScriptEngine.h"
#include "tests/script/ZulScriptTestHost.h"

#include "platform/ZulThreadStack.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace {

struct CorpusCase
{
    QString path;
    QStringList expected;       // //> lines
    QString compileError;       // //! compile
    QString runError;           // //! run
    QHash<QString, QString> units; // //@ unit name=file (lower-case name)
    QString text;
};

QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

CorpusCase readCase(const QString &path)
{
    CorpusCase c;
    c.path = path;
    c.text = readText(path);
    for (const QString &line : c.text.split(QLatin1Char('\n'))) {
        const QString l = line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
        if (!l.startsWith(QLatin1String("//")))
            break;
        if (l.startsWith(QLatin1String("//>")))
            c.expected << l.mid(4);
        else if (l.startsWith(QLatin1String("//! compile ")))
            c.compileError = l.mid(12);
        else if (l.startsWith(QLatin1String("//! run ")))
            c.runError = l.mid(8);
        else if (l.startsWith(QLatin1String("//@ unit "))) {
            const QString spec = l.mid(9);
            const qsizetype eq = spec.indexOf(QLatin1Char('='));
            c.units.insert(spec.left(eq).trimmed().toLower(), spec.mid(eq + 1).trimmed());
        }
    }
    return c;
}

// Every corpus file that is a test: not named as a unit by another file.
std::vector<std::string> corpusFiles()
{
    QStringList all;
    QDirIterator it(QStringLiteral(ZUL_SCRIPT_CORPUS_DIR), {QStringLiteral("*.pas")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all << it.next();
    all.sort();
    QSet<QString> units;
    for (const QString &path : all)
        for (const QString &file : readCase(path).units)
            units.insert(QFileInfo(path).dir().filePath(file));
    std::vector<std::string> out;
    for (const QString &path : all)
        if (!units.contains(path))
            out.push_back(QDir(QStringLiteral(ZUL_SCRIPT_CORPUS_DIR)).relativeFilePath(path).toStdString());
    return out;
}

class ZulScriptCorpus : public testing::TestWithParam<std::string>
{
};

// What running a corpus script gave.
struct CorpusOutcome
{
    bool compiled = false;
    bool ran = false;
    QString error;
    QStringList output;
};

// Compiles and runs the case on a thread with the stack the program gives its workers,
// as the program runs scripts.
CorpusOutcome runCase(const CorpusCase &c)
{
    CorpusOutcome out;
    std::unique_ptr<QThread> thread(QThread::create([&c, &out] {
        auto host = MakeScriptTestHost();
        host->addFunction(QStringLiteral("WriteLn"), {0, -1}, [&out](TScriptArgs &a) {
            QString line;
            for (int i = 0; i < a.count(); ++i)
                line += a[i].toString();
            out.output << line;
            return TScriptValue();
        });
        TScriptEngine engine;
        engine.addLibrary(host);
        const QDir folder = QFileInfo(c.path).dir();
        engine.setUnitResolver([&](const QString &name) -> std::optional<QString> {
            const QString file = c.units.value(name.toLower());
            if (file.isEmpty() || !folder.exists(file))
                return std::nullopt;
            return readText(folder.filePath(file));
        });
        out.compiled = engine.compile(c.text);
        if (out.compiled && c.compileError.isEmpty()) {
            TScriptValue result;
            out.ran = engine.run(result);
        }
        out.error = engine.error().text();
    }));
    thread->setStackSize(uint(kZulWorkerStackSize));
    thread->start();
    thread->wait();
    return out;
}

TEST_P(ZulScriptCorpus, ScriptGivesItsExpectedResult)
{
    const QString path = QDir(QStringLiteral(ZUL_SCRIPT_CORPUS_DIR)).filePath(QString::fromStdString(GetParam()));
    const CorpusCase c = readCase(path);
    const CorpusOutcome out = runCase(c);
    if (!c.compileError.isEmpty()) {
        ASSERT_FALSE(out.compiled) << "compiles but should fail with: " << c.compileError.toStdString();
        EXPECT_TRUE(out.error.contains(c.compileError)) << "error: " << out.error.toStdString();
        return;
    }
    ASSERT_TRUE(out.compiled) << out.error.toStdString();
    if (!c.runError.isEmpty()) {
        EXPECT_FALSE(out.ran) << "runs but should fail with: " << c.runError.toStdString();
        EXPECT_TRUE(out.error.contains(c.runError)) << "error: " << out.error.toStdString();
    } else {
        EXPECT_TRUE(out.ran) << out.error.toStdString();
    }
    EXPECT_EQ(out.output.join(QLatin1Char('\n')).toStdString(), c.expected.join(QLatin1Char('\n')).toStdString());
}

std::string caseName(const testing::TestParamInfo<std::string> &info)
{
    std::string name = info.param.substr(0, info.param.size() - 4);
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, ZulScriptCorpus, testing::ValuesIn(corpusFiles()), caseName);

} // namespace
