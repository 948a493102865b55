#include "service/uZulPrinterLogs.h"
#include "tests/ZulTestApplication.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTextBlock>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

inline void PrintTo(const QString &lText, std::ostream *lOut)
{
    *lOut << '"' << lText.toStdString() << '"';
}

namespace {

// Memos are widgets: the program needs its one QApplication.
[[maybe_unused]] ::testing::Environment *const gApplication =
    ::testing::AddGlobalTestEnvironment(new ZulTestApplication);

const TDateTime kMorning = EncodeDateTime(2024, 5, 17, 9, 5, 3, 0);

QStringList MemoLines(const QPlainTextEdit &lMemo)
{
    QStringList lines;
    for (QTextBlock block = lMemo.document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

class PrinterLogsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Folder() const { return dir.path() + QLatin1Char('/'); }

    QByteArray FileText(const char *lName) const
    {
        QFile file(Folder() + QLatin1String(lName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool FileExists(const char *lName) const { return QFile::exists(Folder() + QLatin1String(lName)); }

    std::unique_ptr<TZulPrinterLogs> MakeLogs(bool lLogFile, bool lLowLogFile, bool lDeveloper)
    {
        return std::make_unique<TZulPrinterLogs>(
            Folder(),
            [=](TZulLog lLog) { return TZulPrinterLogs::FileSwitchOf(lLog, lLogFile, lLowLogFile, lDeveloper); },
            [this] { return now.load(); }, [this](std::span<const QStringView> lPieces) {
                for (const QStringView piece : lPieces)
                    terminal += piece.toUtf8();
            });
    }

    QTemporaryDir dir;
    std::atomic<TDateTime> now{kMorning};
    QByteArray terminal;  // what went to standard error
};

// ---- Files ------------------------------------------------------------------------------------

TEST(LogFilesTest, FileNamesCarryThePrefixAndTheDay)
{
    struct Case
    {
        TZulLog log;
        TDateTime at;
        const char *name;
    };
    const Case cases[] = {
        {TZulLog::Main, kMorning, "logsA-2024-05-17.txt"},
        {TZulLog::Device, kMorning, "logsB-2024-05-17.txt"},
        {TZulLog::Terminal, kMorning, "logsTerm-2024-05-17.txt"},
        {TZulLog::Emulator, EncodeDateTime(2025, 1, 2, 23, 59, 59, 999), "logsEmu-2025-01-02.txt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulLogFiles::FileName(c.log, c.at), QLatin1String(c.name));
}

TEST(LogFilesTest, ALineIsDateTimeColonAndText)
{
    struct Case
    {
        TDateTime at;
        const char *text;
        const char *line;
    };
    const Case cases[] = {
        {kMorning, "Fiskal: Init - SUCCESS", "2024-05-17 09:05:03: Fiskal: Init - SUCCESS"},
        {EncodeDateTime(2024, 5, 18, 0, 0, 0, 0), "północ", "2024-05-18 00:00:00: północ"},
        {kMorning, "", "2024-05-17 09:05:03: "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulLogFiles::Line(c.at, QString::fromUtf8(c.text)), QString::fromUtf8(c.line));
}

TEST_F(PrinterLogsTest, EachLogWritesItsOwnFileWhenItsSwitchOrDeveloperModeIsOn)
{
    struct Case
    {
        bool logFile, lowLogFile, developer;
        bool main, device, terminal, emulator;
    };
    const Case cases[] = {
        {false, false, false, false, false, false, false},
        {true, false, false, true, false, false, false},
        {false, true, false, false, true, true, true},
        {false, false, true, true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.logFile << c.lowLogFile << c.developer);
        for (const QString &name : QDir(Folder()).entryList(QDir::Files))
            QFile::remove(Folder() + name);
        const auto logs = MakeLogs(c.logFile, c.lowLogFile, c.developer);
        logs->LogPrinter(nullptr, QStringLiteral("główny"));
        logs->LowLogPrinter(nullptr, QStringLiteral("ramka"));
        logs->LowLogTerminal(nullptr, QStringLiteral("terminal"));
        logs->LogEmulator(nullptr, QStringLiteral("emulator"));
        EXPECT_EQ(FileText("logsA-2024-05-17.txt"), c.main ? QByteArray("2024-05-17 09:05:03: g\xc5\x82\xc3\xb3wny\r\n")
                                                           : QByteArray());
        EXPECT_EQ(FileText("logsB-2024-05-17.txt"), c.device ? QByteArray("2024-05-17 09:05:03: ramka\r\n")
                                                             : QByteArray());
        EXPECT_EQ(FileText("logsTerm-2024-05-17.txt"), c.terminal ? QByteArray("2024-05-17 09:05:03: terminal\r\n")
                                                                  : QByteArray());
        EXPECT_EQ(FileText("logsEmu-2024-05-17.txt"), c.emulator ? QByteArray("2024-05-17 09:05:03: emulator\r\n")
                                                                 : QByteArray());
        EXPECT_EQ(FileExists("logsA-2024-05-17.txt"), c.main);
    }
}

TEST_F(PrinterLogsTest, LinesBeforeAndAfterMidnightGoToTwoFiles)
{
    const auto logs = MakeLogs(true, false, false);
    now = EncodeDateTime(2024, 12, 31, 23, 59, 59, 900);
    logs->LogPrinter(nullptr, QStringLiteral("stary rok"));
    now = EncodeDateTime(2025, 1, 1, 0, 0, 0, 100);
    logs->LogPrinter(nullptr, QStringLiteral("nowy rok"));
    EXPECT_EQ(FileText("logsA-2024-12-31.txt"), QByteArray("2024-12-31 23:59:59: stary rok\r\n"));
    EXPECT_EQ(FileText("logsA-2025-01-01.txt"), QByteArray("2025-01-01 00:00:00: nowy rok\r\n"));
}

TEST_F(PrinterLogsTest, LinesAreAppendedToTheDaysFile)
{
    QFile earlier(Folder() + QStringLiteral("logsA-2024-05-17.txt"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("2024-05-17 08:00:00: rano\r\n");
    earlier.close();
    const auto logs = MakeLogs(true, false, false);
    logs->LogPrinter(nullptr, QStringLiteral("później"));
    EXPECT_EQ(FileText("logsA-2024-05-17.txt"),
              QByteArray("2024-05-17 08:00:00: rano\r\n2024-05-17 09:05:03: p\xc3\xb3\xc5\xbaniej\r\n"));
}

// The emulator's printout reaches the file and the memo as one piece: its lines together, at one
// moment, each masked as a line of its own.
TEST_F(PrinterLogsTest, AnEmulatorPrintoutIsLoggedInOnePiece)
{
    QPlainTextEdit memo;
    const auto logs = MakeLogs(false, true, false);
    logs->BindMemos(nullptr, nullptr, &memo);
    logs->LogEmulatorLines({QStringLiteral("EMU:|Chleb|"), QStringLiteral("EMU:"), QStringLiteral("PASSWORD#tajne")});
    logs->LogEmulatorLines({});
    EXPECT_EQ(FileText("logsEmu-2024-05-17.txt"), QByteArray("2024-05-17 09:05:03: EMU:|Chleb|\r\n"
                                                             "2024-05-17 09:05:03: EMU:\r\n"
                                                             "2024-05-17 09:05:03: PASSWORD#*****\r\n"));
    logs->FlushMemos();
    EXPECT_EQ(MemoLines(memo), QStringList({QStringLiteral("EMU:|Chleb|"), QStringLiteral("EMU:"),
                                            QStringLiteral("PASSWORD#*****")}));
}

// The day's file stays open between lines; one that is removed meanwhile is created anew.
TEST_F(PrinterLogsTest, ADayFileRemovedMeanwhileIsCreatedAnew)
{
    const auto logs = MakeLogs(false, true, false);
    logs->LogEmulator(nullptr, QStringLiteral("pierwsza"));
    ASSERT_TRUE(QFile::remove(Folder() + QStringLiteral("logsEmu-2024-05-17.txt")));
    logs->LogEmulator(nullptr, QStringLiteral("druga"));
    EXPECT_EQ(FileText("logsEmu-2024-05-17.txt"), QByteArray("2024-05-17 09:05:03: druga\r\n"));
}

TEST_F(PrinterLogsTest, AFolderThatCannotBeWrittenLosesTheLineQuietly)
{
    TZulPrinterLogs logs(Folder() + QStringLiteral("missing/"), [](TZulLog) { return true; },
                         [] { return kMorning; });
    logs.LogPrinter(nullptr, QStringLiteral("nikt nie zapisze"));
    EXPECT_FALSE(QFile::exists(Folder() + QStringLiteral("missing")));
}

TEST_F(PrinterLogsTest, NoLogFileOrMemoShowsAPassword)
{
    QPlainTextEdit main;
    QPlainTextEdit low;
    QPlainTextEdit emulator;
    const auto logs = MakeLogs(false, false, true);
    logs->BindMemos(&main, &low, &emulator);
    logs->LogPrinter(nullptr, QStringLiteral("CMD(#PASSWORD#tajne)"));
    logs->LowLogPrinter(nullptr, QStringLiteral("TCP:>#passwordzul#QormaTelix"));
    logs->LowLogTerminal(nullptr, QStringLiteral("SET#Settings#TCPServerPass#nowe"));
    logs->LogEmulator(nullptr, QStringLiteral("DatabaseURL=mysql@#zul@#kasa@#tajne@#db"));
    EXPECT_EQ(FileText("logsA-2024-05-17.txt"), QByteArray("2024-05-17 09:05:03: CMD(#PASSWORD#*****)\r\n"));
    EXPECT_EQ(FileText("logsB-2024-05-17.txt"), QByteArray("2024-05-17 09:05:03: TCP:>#passwordzul#*****\r\n"));
    EXPECT_EQ(FileText("logsTerm-2024-05-17.txt"),
              QByteArray("2024-05-17 09:05:03: SET#Settings#TCPServerPass#*****\r\n"));
    EXPECT_EQ(FileText("logsEmu-2024-05-17.txt"),
              QByteArray("2024-05-17 09:05:03: DatabaseURL=mysql@#zul@#kasa@#*****@#db\r\n"));
    logs->FlushMemos();
    EXPECT_EQ(MemoLines(main), QStringList{QStringLiteral("2024-05-17 09:05:03: CMD(#PASSWORD#*****)")});
    EXPECT_EQ(MemoLines(low), QStringList({QStringLiteral("TCP:>#passwordzul#*****"),
                                           QStringLiteral("SET#Settings#TCPServerPass#*****")}));
    EXPECT_EQ(MemoLines(emulator), QStringList{QStringLiteral("DatabaseURL=mysql@#zul@#kasa@#*****@#db")});
}

// A peer's answer holding line breaks stays one line in every log, file, memo and terminal
// alike: it cannot write a dated line of its own.
TEST_F(PrinterLogsTest, LineBreaksInATextAreShownAndStartNoLineOfTheirOwn)
{
    QPlainTextEdit main;
    QPlainTextEdit low;
    const auto logs = MakeLogs(true, true, false);
    logs->BindMemos(&main, &low, nullptr);
    const QString forged = QStringLiteral(
        "AtomStore: NO\r\n2099-01-01 00:00:00:  *** FAKE\n\x0b\x0c\u0085\u2028\u2029TCPServerPass=a\r\nFrequency=15");
    logs->LogPrinter(nullptr, forged);
    logs->LowLogPrinter(nullptr, forged);
    const QString shown = QStringLiteral("AtomStore: NO^13^^10^2099-01-01 00:00:00:  *** FAKE^10^^11^^12^^133^^8232^^8233^"
                                         "TCPServerPass=*****^13^^10^Frequency=15");
    EXPECT_EQ(FileText("logsA-2024-05-17.txt"), ("2024-05-17 09:05:03: " + shown + "\r\n").toUtf8());
    EXPECT_EQ(FileText("logsB-2024-05-17.txt"), ("2024-05-17 09:05:03: " + shown + "\r\n").toUtf8());
    EXPECT_EQ(terminal, ("2024-05-17 09:05:03: " + shown + "\n").toUtf8());
    logs->FlushMemos();
    EXPECT_EQ(MemoLines(main), QStringList{"2024-05-17 09:05:03: " + shown});
    EXPECT_EQ(MemoLines(low), QStringList{shown});
}

// The other control characters a peer sends (NUL, the escape that clears the screen of whoever
// reads the log in a terminal, DEL, the C1 ones) are shown by their codes too; the tab and
// every printable character pass as they are.
TEST_F(PrinterLogsTest, ControlCharactersButTheTabAreShownByTheirCodes)
{
    QPlainTextEdit main;
    const auto logs = MakeLogs(true, false, false);
    logs->BindMemos(&main, nullptr, nullptr);
    QString sent = QStringLiteral("TCP:> \x1b[2J\x1b]0;x\x07");
    sent += QChar(0);
    sent += QStringLiteral("\x01\x1f\ta b~\x7f\u0080\u009b\u009f\u00a0ż");
    logs->LogPrinter(nullptr, sent);
    const QString shown = QStringLiteral("TCP:> ^27^[2J^27^]0;x^7^^0^^1^^31^\ta b~^127^^128^^155^^159^\u00a0ż");
    EXPECT_EQ(FileText("logsA-2024-05-17.txt"), ("2024-05-17 09:05:03: " + shown + "\r\n").toUtf8());
    EXPECT_EQ(terminal, ("2024-05-17 09:05:03: " + shown + "\n").toUtf8());
    logs->FlushMemos();
    EXPECT_EQ(MemoLines(main), QStringList{"2024-05-17 09:05:03: " + shown});
}

// ---- Memos --------------------------------------------------------------------------------------

TEST_F(PrinterLogsTest, EachLogShowsInItsMemo)
{
    QPlainTextEdit main;
    QPlainTextEdit low;
    QPlainTextEdit emulator;
    const auto logs = MakeLogs(false, false, false);
    logs->BindMemos(&main, &low, &emulator);
    logs->LogPrinter(nullptr, QStringLiteral("Fiskal: Init - SUCCESS"));
    logs->LowLogPrinter(nullptr, QStringLiteral("-> ramka"));
    logs->LowLogTerminal(nullptr, QStringLiteral("<- terminal"));
    logs->LogEmulator(nullptr, QStringLiteral("Posnet: rozkaz"));
    logs->LogPrinter(nullptr, QString());
    logs->FlushMemos();
    EXPECT_EQ(MemoLines(main), QStringList({QStringLiteral("2024-05-17 09:05:03: Fiskal: Init - SUCCESS"),
                                            QStringLiteral("2024-05-17 09:05:03: ")}));
    EXPECT_EQ(MemoLines(low), QStringList({QStringLiteral("-> ramka"), QStringLiteral("<- terminal")}));
    EXPECT_EQ(MemoLines(emulator), QStringList({QStringLiteral("Posnet: rozkaz")}));
}

TEST_F(PrinterLogsTest, AMemoKeepsTheLast1000Lines)
{
    QPlainTextEdit memo;
    const auto logs = MakeLogs(false, false, false);
    logs->BindMemos(nullptr, &memo, nullptr);
    for (int i = 1; i <= 1001; ++i)
        logs->LowLogPrinter(nullptr, QString::number(i));
    logs->FlushMemos();
    const QStringList lines = MemoLines(memo);
    ASSERT_EQ(lines.size(), 1000);
    EXPECT_EQ(lines.first(), QStringLiteral("2"));
    EXPECT_EQ(lines.last(), QStringLiteral("1001"));

    // A text holding line breaks is one line.
    logs->LowLogPrinter(nullptr, QStringLiteral("a\nb\nc"));
    logs->FlushMemos();
    const QStringList after = MemoLines(memo);
    ASSERT_EQ(after.size(), 1000);
    EXPECT_EQ(after.first(), QStringLiteral("3"));
    EXPECT_EQ(after.last(), QStringLiteral("a^10^b^10^c"));
}

TEST_F(PrinterLogsTest, AMemoShowsItsLastLine)
{
    QPlainTextEdit memo;
    memo.resize(300, 100);
    memo.show();
    const auto logs = MakeLogs(false, false, false);
    logs->BindMemos(nullptr, nullptr, &memo);
    for (int i = 0; i < 200; ++i)
        logs->LogEmulator(nullptr, QString::number(i));
    logs->FlushMemos();
    QScrollBar *bar = memo.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(PrinterLogsTest, AMemoThatIsGoneIsSkipped)
{
    auto memo = std::make_unique<QPlainTextEdit>();
    const auto logs = MakeLogs(true, false, false);
    logs->BindMemos(memo.get(), nullptr, nullptr);
    memo.reset();
    logs->LogPrinter(nullptr, QStringLiteral("po zamknięciu okna"));
    EXPECT_EQ(FileText("logsA-2024-05-17.txt"), QByteArray("2024-05-17 09:05:03: po zamkni\xc4\x99"
                                                           "ciu okna\r\n"));

    // Nor is one that went while its lines waited.
    auto waiting = std::make_unique<QPlainTextEdit>();
    logs->BindMemos(nullptr, waiting.get(), nullptr);
    logs->LowLogPrinter(nullptr, QStringLiteral("-> ramka"));
    waiting.reset();
    logs->FlushMemos();
}

// No display shows the window (the tests run offscreen): the memo lines wait, without being
// laid out, and come in one append per memo when asked for (or when the window shows), each
// memo's last 1000 of them, however many came meanwhile.
TEST_F(PrinterLogsTest, MemoLinesWaitForADisplayAndComeInOneAppendPerMemo)
{
    QWidget window;
    auto *main = new QPlainTextEdit(&window);
    auto *low = new QPlainTextEdit(&window);
    window.show();
    const auto logs = MakeLogs(false, false, false);
    logs->BindMemos(main, low, nullptr);
    int appends = 0;
    QObject::connect(low->document(), &QTextDocument::contentsChange, low, [&appends] { ++appends; });
    logs->LogPrinter(nullptr, QStringLiteral("HTTP:> GET /"));
    for (int i = 1; i <= TZulPrinterLogs::kMaxWaitingLines + 10; ++i)
        logs->LowLogPrinter(nullptr, QString::number(i));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3 * TZulPrinterLogs::kMemoDelayMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(low->document()->toPlainText(), QString());

    logs->FlushMemos();
    EXPECT_EQ(MemoLines(*main), QStringList{QStringLiteral("2024-05-17 09:05:03: HTTP:> GET /")});
    const QStringList lines = MemoLines(*low);
    ASSERT_EQ(lines.size(), TZulLogMemo::kMaxLines);
    EXPECT_EQ(lines.first(), QString::number(TZulPrinterLogs::kMaxWaitingLines + 10 - TZulLogMemo::kMaxLines + 1));
    EXPECT_EQ(lines.last(), QString::number(TZulPrinterLogs::kMaxWaitingLines + 10));
    EXPECT_EQ(appends, 1);
}

// ---- Standard error -------------------------------------------------------------------------------

// Without a window that shows the main log (none bound, its window hidden, no display: the
// tests run offscreen), its lines go to standard error as in its file, files on or off;
// the other logs stay in their files.
TEST_F(PrinterLogsTest, TheMainLogGoesToStandardErrorWhileNoWindowShowsIt)
{
    const auto logs = MakeLogs(false, false, false);
    logs->LogPrinter(nullptr, QStringLiteral(" *** TCPServer: Error: The bound address is already in use"));
    logs->LowLogPrinter(nullptr, QStringLiteral("-> ramka"));
    logs->LogEmulator(nullptr, QStringLiteral("Posnet: rozkaz"));

    QWidget window;
    auto *memo = new QPlainTextEdit(&window);
    logs->BindMemos(memo, nullptr, nullptr);
    logs->LogPrinter(nullptr, QStringLiteral("CMD(#PASSWORD#tajne)"));
    window.show();
    logs->LogPrinter(nullptr, QStringLiteral("okno offscreen"));
    window.hide();
    logs->LogPrinter(nullptr, QStringLiteral("okno ukryte"));

    EXPECT_EQ(terminal, QByteArray("2024-05-17 09:05:03:  *** TCPServer: Error: The bound address is already in use\n"
                                   "2024-05-17 09:05:03: CMD(#PASSWORD#*****)\n"
                                   "2024-05-17 09:05:03: okno offscreen\n"
                                   "2024-05-17 09:05:03: okno ukryte\n"));
    logs->FlushMemos();
    EXPECT_EQ(MemoLines(*memo).size(), 3);
}

// ---- Worker threads -------------------------------------------------------------------------------

// The main thread waits for the workers to end while they log: a logger that waited for the
// main thread would never return. Lines reach the file at once and the memo once the main
// thread runs its events, each thread's lines in their order.
TEST_F(PrinterLogsTest, WorkerLinesArriveInOrderWhileTheMainThreadWaits)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    QPlainTextEdit memo;
    const auto logs = MakeLogs(false, true, false);
    logs->BindMemos(nullptr, &memo, nullptr);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&logs, t] {
            for (int i = 0; i < kLines; ++i)
                logs->LowLogPrinter(nullptr, QStringLiteral("w%1 %2").arg(t).arg(i));
        });
    for (std::thread &worker : workers)
        worker.join();

    const QList<QByteArray> fileLines = FileText("logsB-2024-05-17.txt").split('\n');
    ASSERT_EQ(fileLines.size(), kThreads * kLines + 1);   // and the empty rest after the last CR LF

    QCoreApplication::processEvents();
    logs->FlushMemos();
    const QStringList memoLines = MemoLines(memo);
    ASSERT_EQ(memoLines.size(), kThreads * kLines);
    std::vector<int> next(kThreads, 0);
    for (const QString &line : memoLines) {
        const int thread = line.mid(1, line.indexOf(QLatin1Char(' ')) - 1).toInt();
        ASSERT_EQ(line, QStringLiteral("w%1 %2").arg(thread).arg(next[thread]));
        ++next[thread];
    }
    std::vector<int> nextInFile(kThreads, 0);
    for (qsizetype i = 0; i + 1 < fileLines.size(); ++i) {
        const QString line = QString::fromUtf8(fileLines.at(i));
        ASSERT_TRUE(line.startsWith(QLatin1String("2024-05-17 09:05:03: w"))) << line.toStdString();
        const QString text = line.mid(21).chopped(1);
        const int thread = text.mid(1, text.indexOf(QLatin1Char(' ')) - 1).toInt();
        ASSERT_EQ(text, QStringLiteral("w%1 %2").arg(thread).arg(nextInFile[thread]));
        ++nextInFile[thread];
    }
}

TEST_F(PrinterLogsTest, LinesStillQueuedWhenTheLogsAreFreedAreDropped)
{
    QPlainTextEdit memo;
    auto logs = MakeLogs(false, false, false);
    logs->BindMemos(&memo, nullptr, nullptr);
    std::thread worker([&logs] { logs->LogPrinter(nullptr, QStringLiteral("za późno")); });
    worker.join();
    logs.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(memo.document()->toPlainText(), QString());
}

} // namespace
