// No wait in the program's sources steps on a period or forgets the program's end: a sleep, a
// pass over the pending events or a timed wait of Qt or the standard library is made only in the
// places listed here, each with the reason it may. Every other wait goes through the shared waits
// (platform/ZulEndingWait.h, platform/ZulServedWait.h), which serve events as they come and end
// with the program. A new wait elsewhere fails this test; so does an entry that no longer
// matches anything, so the list stays the truth.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The calls that wait: sleeps, event passes, Qt's blocking waits and the standard timed waits.
const QRegularExpression kWait(QStringLiteral(
    R"(\b(?:u|m|nano)?sleep\s*\(|\bsleep_for\b|\bsleep_until\b|QThread::\w*sleep\b|\bprocessEvents\b|)"
    R"(\bwaitFor(?:Finished|ReadyRead|BytesWritten|Connected|Disconnected|Started|NewConnection|Encrypted)\b|)"
    R"(\bwait_for\s*\(|\bwait_until\s*\(|\bwait\s*\(\s*QDeadlineTimer\b)"));

// The folders of the program's sources (tests/ and bench/ are not the program).
const char *const kSourceFolders[] = {"core", "database", "devices", "emulators", "framework",
                                      "platform", "script", "service"};

// A file of the tree whose lines holding Line may wait, and why. An empty Line: every line.
struct TAllowed
{
    const char *File;
    const char *Line;
    const char *Reason;
};

const TAllowed kAllowed[] = {
    // The shared waits themselves.
    {"platform/ZulEndingWait.cpp", "", "the shared waits: they serve events as they come and end with the program"},
    {"platform/ZulServedWait.cpp", "QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents)",
     "the shared wait for work done off the main thread: it serves each event as it comes until the work ends"},
    // Waits under the shared tries (ZulTryUntil looks at the program's end between them).
    {"core/ZulThreads.cpp", "fFreed.wait_for(lock, kEnterStep, free)",
     "a worker lock's timed try under ZulTryUntil"},
    {"devices/fiscal/front/ZulFiscalPrinterBase.cpp", "fResultArrived.wait_for(",
     "the receive thread's answer: a condition's timed try under ZulTryUntil, woken as the answer comes"},
    {"devices/fiscal/front/ZulFiscalPrinterUtils.cpp", "fChanged.wait_until(",
     "the end of a Bluetooth discovery off the main thread: a condition's timed try under ZulTryUntil"},
    {"service/uZulCardPayments.cpp", "fFormClosed.wait_for(",
     "the card dialog's end off the main thread: a condition's timed try under ZulTryUntil"},
    // The owners' serving steps, which the shared waits run (one pass, or a wait for the next event).
    {"service/uZulPrinter.cpp", "QCoreApplication::processEvents(lFlags)",
     "the service's serving step (ProcessMessages, WaitForMessages), which marks a device's wait"},
    {"devices/fiscal/front/ZulFiscalPrinter.cpp", "QCoreApplication::processEvents()",
     "the fiscal front's ProcessMessages without an owner: one pass over the pending events, no wait"},
    {"devices/terminal/ZulPaymentTerminal.cpp", "QCoreApplication::processEvents",
     "the terminal's ProcessMessages and serving step without an owner: one pass, or a wait for the next event"},
    {"framework/ZulAppForms.cpp", "QCoreApplication::processEvents()",
     "TZulApp::ProcessMessages for scripts: one pass over the pending events, no wait"},
    {"framework/script/ZulPascalSurfaceWidgets.cpp", "QCoreApplication::processEvents()",
     "a script's Application.ProcessMessages: one pass over the pending events, no wait"},
    {"framework/ZulApp.cpp", "processEvents(QEventLoop::ExcludeUserInputEvents)",
     "a service script on the main thread: its poll lets the events run, as the script engine has no event"},
    // Injected clocks and pauses, which tests replace.
    {"devices/ZulDriverClock.cpp", "std::this_thread::sleep_for",
     "the driver clock: the pause drivers pace their exchanges with, injected by tests"},
    {"database/ZulDbTimings.cpp", "std::this_thread::sleep_for",
     "the database's pause between the tries of a locked SQLite file, injected by tests"},
    // One bounded wait on a condition, woken as it holds: no period.
    {"database/ZulDbLocks.cpp", "fFree.wait_for(", "one bounded wait for the file lock, woken as it is freed"},
    {"database/ZulDatabasesTransactions.cpp", "gSideChanged.wait_for(",
     "one bounded wait for the other SQLite side, woken as it ends"},
    {"database/ZulDbWorker.cpp", "s.changed.wait_for(", "one bounded wait for the database worker's job, woken as it ends"},
    {"framework/ZulThread.cpp", "fWake.wait_until(", "a worker's sleep to its next run, woken at once by Terminate"},
    {"devices/fiscal/front/ZulFiscalPrinterBase.cpp", "fWake.wait_for(",
     "the receive thread while its owner blocks: Terminate wakes it at once"},
    // The final shutdown: the workers are told to end and their ends awaited.
    {"core/ZulThreads.cpp", "QCoreApplication::processEvents()",
     "the worker list's waits for a worker's end: the final shutdown and a worker replaced"},
    {"core/ZulThreads.cpp", "fChanged.wait_for(", "the worker list's waits for a worker's end: the final shutdown"},
    {"framework/ZulThread.cpp", "QCoreApplication::processEvents()", "the final shutdown: the workers' ends awaited"},
    {"framework/ZulThread.cpp", "QThread::msleep(", "the final shutdown: the workers' ends awaited"},
    {"framework/ZulThread.cpp", "wait(QDeadlineTimer(",
     "a worker's end awaited on the main thread, its queued calls to it served meanwhile"},
    {"framework/ZulApp.cpp", "QCoreApplication::processEvents();", "the final shutdown: the web-service worker's end"},
    {"framework/ZulApp.cpp", "QThread::msleep(kEndWaitMs)", "the final shutdown: the web-service worker's end"},
    // A program a script runs and waits for, as the script asks.
    {"framework/script/ZulPascalSurfaceSystem.cpp", "process.waitFor",
     "a program a script runs (TProcess, RunCommand) and waits for, as the script asks"},
    // The SANE children, waited for off the main thread: each step is short and bounded, and the
    // loops around them look at the scan's cancel, the list's bound and the program's end.
    {"devices/scanner/ZulSaneSession.cpp", "waitFor",
     "a SANE child's output or end, in short steps off the main thread that end with the program"},
};

struct TFound
{
    QString File;
    int Number;
    QString Line;
};

// The line without its comment; a line inside a block comment counts as comment only when it
// starts with "*" or "//" (the tree writes its comments so).
QString codeOf(const QString &lLine)
{
    const QString trimmed = lLine.trimmed();
    if (trimmed.startsWith(QLatin1String("//")) || trimmed.startsWith(QLatin1Char('*')) ||
        trimmed.startsWith(QLatin1String("/*")))
        return {};
    const qsizetype comment = lLine.indexOf(QLatin1String("//"));
    return comment < 0 ? lLine : lLine.left(comment);
}

std::vector<TFound> waitsInTheTree(const QString &lRoot)
{
    std::vector<TFound> found;
    for (const char *folder : kSourceFolders) {
        QDirIterator files(lRoot + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            // Most files wait nowhere: one look at the whole text passes them.
            if (!kWait.match(text).hasMatch())
                continue;
            const QString relative = QDir(lRoot).relativeFilePath(path);
            const QStringList lines = text.split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (kWait.match(codeOf(lines[i])).hasMatch())
                    found.push_back({relative, int(i + 1), lines[i].trimmed()});
            }
        }
    }
    return found;
}

bool allows(const TAllowed &lAllowed, const TFound &lFound)
{
    const QString file = QLatin1String(lAllowed.File);
    const bool inFile = file.endsWith(QLatin1Char('/')) ? lFound.File.startsWith(file) : lFound.File == file;
    return inFile && lFound.Line.contains(QLatin1String(lAllowed.Line));
}

} // namespace

TEST(ZulTreeWaits, EveryWaitOutsideTheSharedWaitsIsListedWithItsReason)
{
    const std::vector<TFound> found = waitsInTheTree(QStringLiteral(ZUL_SOURCE_DIR));
    ASSERT_FALSE(found.empty()) << "the sources were not found under " << ZUL_SOURCE_DIR;
    std::vector<int> uses(std::size(kAllowed), 0);
    for (const TFound &wait : found) {
        bool allowed = false;
        for (size_t i = 0; i < std::size(kAllowed); ++i) {
            if (allows(kAllowed[i], wait)) {
                ++uses[i];
                allowed = true;
            }
        }
        EXPECT_TRUE(allowed) << qPrintable(wait.File) << ':' << wait.Number << ": " << qPrintable(wait.Line)
                             << "\n  waits outside the shared waits (platform/ZulEndingWait.h): use them, or list it "
                                "here with the reason it may";
    }
    for (size_t i = 0; i < std::size(kAllowed); ++i)
        EXPECT_GT(uses[i], 0) << kAllowed[i].File << " \"" << kAllowed[i].Line << "\" is listed but waits no more";
}

// The scan sees what it must: each kind of wait, and no comment.
TEST(ZulTreeWaits, TheScanKnowsEachKindOfWait)
{
    const char *const waits[] = {
        "::usleep(1000);", "sleep(1);", "QThread::msleep(10);", "std::this_thread::sleep_for(1ms);",
        "QCoreApplication::processEvents();", "process.waitForFinished(-1);", "socket.waitForReadyRead(100);",
        "fChanged.wait_for(lock, 10ms);", "cv.wait_until(lock, deadline);", "while (!wait(QDeadlineTimer(5)))",
    };
    for (const char *line : waits)
        EXPECT_TRUE(kWait.match(codeOf(QLatin1String(line))).hasMatch()) << line;
    const char *const others[] = {
        "// QCoreApplication::processEvents();", " * waits with sleep_for", "int x = 1; // sleep(1)",
        "fChanged.wait(lock, done);", "clock.sleepMs(5);", "ZulServeEventsUntil(done, 100);",
    };
    for (const char *line : others)
        EXPECT_FALSE(kWait.match(codeOf(QLatin1String(line))).hasMatch()) << line;
}
