// The service's four logs (main, device, payment terminal, emulator): each shown in a memo
// of the home window, at most 1000 lines, and written to a daily file in the data folder
// when its file switch or developer mode is on. While no window shows the main log (no
// display, the window hidden), its lines also go to standard error as in its file. Any
// thread may log; memos are only touched on the main thread, to which other threads hand
// their lines without waiting.
#pragma once

#include "core/ZulClasses.h"
#include "core/ZulDateTime.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

enum class TZulLog
{
    Main,      // LogPrinter: operations; memo mLogs, file "logsA-"
    Device,    // LowLogPrinter: protocol traffic; memo mLowLogs, file "logsB-"
    Terminal,  // LowLogTerminal: payment terminal; memo mLowLogs, file "logsTerm-"
    Emulator,  // LogEmulator: memo mEmulator, file "logsEmu-"
};

// The daily log files of one data folder, each kept open while its day lasts. Any thread.
class TZulLogFiles
{
public:
    // lDataFolder ends with the path separator.
    explicit TZulLogFiles(const QString &lDataFolder);
    ~TZulLogFiles();
    TZulLogFiles(const TZulLogFiles &) = delete;
    TZulLogFiles &operator=(const TZulLogFiles &) = delete;

    // The file name of a log for the day of lAt: the prefix, the date in the process format
    // and ".txt" ("logsA-2024-05-17.txt").
    static QString FileName(TZulLog lLog, TDateTime lAt);
    // Whether lName (a file name without its folder) names a log file of any day.
    static bool IsLogFile(const QString &lName);
    // The date and time of lAt in the process format, ": " and lText.
    static QString Line(TDateTime lAt, const QString &lText);
    // Line's beginning: the date and time of lAt and ": ". Valid on the calling thread until
    // its next call.
    static const QString &Moment(TDateTime lAt);
    // Appends Line(lAt, text) and CR LF in UTF-8 for each text, in one write, to the day's file
    // of lLog, creating it when missing, and flushes it: what returned is on the disk. The file
    // stays open for the next lines of its day; one removed meanwhile is created anew. Lines of
    // concurrent callers never interleave. A failure to open or write loses the lines for the
    // file and is not reported.
    void Append(TZulLog lLog, TDateTime lAt, std::span<const QString> lTexts);

private:
    class TOpenFile;

    QString fFolder;
    std::mutex fMutex;
    std::array<std::unique_ptr<TOpenFile>, 4> fOpen; // by TZulLog
};

// A memo of the home window as a log view.
class TZulLogMemo
{
public:
    static constexpr int32_t kMaxLines = 1000;

    TZulLogMemo() = delete;
    // Appends lLine (a fresh memo takes it as its only line), drops the oldest lines beyond
    // kMaxLines and scrolls to the last line, with repainting suspended meanwhile. Main
    // thread only.
    static void Append(QPlainTextEdit &lMemo, const QString &lLine);
};

// The four loggers. Make, bind and free it on the main thread; worker threads that log must
// have ended before it is freed.
class TZulPrinterLogs
{
public:
    // Whether the file of a log is written; asked on the logging thread for every line.
    using TFileSwitch = std::function<bool(TZulLog lLog)>;
    using TClock = std::function<TDateTime()>;
    // Takes main log lines for a terminal as texts to be written one after another, each
    // line's date and time, text and line feed; any thread.
    using TTerminal = std::function<void(std::span<const QStringView> lPieces)>;

    // lTerminal writes to standard error unless given, dropping what a reader that does not
    // read would hold up.
    TZulPrinterLogs(const QString &lDataFolder, TFileSwitch lFileSwitch, TClock lClock = &Now,
                    TTerminal lTerminal = {});
    ~TZulPrinterLogs();
    TZulPrinterLogs(const TZulPrinterLogs &) = delete;
    TZulPrinterLogs &operator=(const TZulPrinterLogs &) = delete;

    // The service's rule for the file switch: the main log follows lLogFile, the other three
    // lLowLogFile; developer mode writes all four.
    static bool FileSwitchOf(TZulLog lLog, bool lLogFile, bool lLowLogFile, bool lDeveloper);

    // The memos of the home window (null: that log shows in no memo); the terminal log shares
    // the device log's memo. Main thread. A memo that is destroyed is dropped. The main log
    // counts as shown while lLog's window is visible on a display.
    void BindMemos(QPlainTextEdit *lLog, QPlainTextEdit *lLowLog, QPlainTextEdit *lEmulator);

    // The loggers, with the signature of a device front's log event; Sender is not used. S
    // is logged as one line, each control character in it but the tab (C0, DEL, C1, the
    // Unicode line and paragraph separators) written "^13^", "^27^" and so on (its
    // character code between carets, as the command answers show line breaks), so that no
    // text a peer sent starts a line of its own or drives a reader's terminal; and with its secrets masked
    // (TZulSecretMask::LogText). The main log's memo line
    // is the date and time, ": " and S; the others show S alone. Any
    // thread: the file line is written before the call returns; the memo lines of each log
    // reach their memo together, in their order, within kMemoDelayMs while the window is
    // shown on a display, else when it shows (a command server logs every request, and
    // laying a memo out line by line would cost more than the request).
    void LogPrinter(TObject *Sender, const QString &S);
    void LowLogPrinter(TObject *Sender, const QString &S);
    void LowLogTerminal(TObject *Sender, const QString &S);
    void LogEmulator(TObject *Sender, const QString &S);
    // The lines of one printout of the emulator's paper roll, each logged as LogEmulator logs
    // a line, at one moment and in one piece.
    void LogEmulatorLines(const QStringList &lLines);
    // A main log line a person starting the service must see: on standard error as well
    // while a window shows the main log (once either way).
    void LogPrinterAlert(const QString &S);
    // Shows the memo lines still waiting at once. Main thread.
    void FlushMemos();

    static constexpr int kMemoDelayMs = 100;
    // Lines kept waiting for a window no display shows before the surplus is dropped.
    static constexpr int kMaxWaitingLines = 4 * TZulLogMemo::kMaxLines;

private:
    class TShownWatch;

    void Log(TZulLog lLog, std::span<const QString> lLines, bool lAlwaysToTerminal = false);
    void ShowInMemo(TZulLog lLog, const QString &lLine);
    std::vector<std::pair<TZulLog, QString>> lastLinesOfEachMemo() const;
    QPlainTextEdit *MemoOf(TZulLog lLog) const;

    TZulLogFiles fFiles;
    TFileSwitch fFileSwitch;
    TClock fClock;
    TTerminal fTerminal;
    std::unique_ptr<TShownWatch> fMainLogShown;
    // Receives the queued memo lines on the main thread; freeing it drops the ones pending.
    std::unique_ptr<QObject> fMainThreadContext;
    // The memo lines waiting for the next flush, in the order they came.
    std::vector<std::pair<TZulLog, QString>> fMemoLines;
    std::unique_ptr<QTimer> fMemoFlush;
    QPointer<QPlainTextEdit> fMemoLog;
    QPointer<QPlainTextEdit> fMemoLowLog;
    QPointer<QPlainTextEdit> fMemoEmulator;
};
