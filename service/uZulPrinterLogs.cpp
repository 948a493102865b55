// The four logs: daily files, memo views and the hand-off of lines to the main thread.
#include "service/uZulPrinterLogs.h"

#include "core/ZulFormatSettings.h"
#include "platform/ZulStandardError.h"
#include "service/uZulSecretMask.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QScrollBar>
#include <QTextCursor>
#include <QThread>

#include <atomic>

// ---- TZulLogFiles -----------------------------------------------------------------------

namespace {

const char *FilePrefix(TZulLog lLog)
{
    switch (lLog) {
    case TZulLog::Main:
        return "logsA-";
    case TZulLog::Device:
        return "logsB-";
    case TZulLog::Terminal:
        return "logsTerm-";
    case TZulLog::Emulator:
        return "logsEmu-";
    }
    return "logs-";
}

} // namespace

TZulLogFiles::TZulLogFiles(const QString &lDataFolder) : fFolder(lDataFolder)
{
}

QString TZulLogFiles::FileName(TZulLog lLog, TDateTime lAt)
{
    return QLatin1String(FilePrefix(lLog)) + FormatDateTime(ZulFormatSettings().ShortDateFormat, lAt)
           + QStringLiteral(".txt");
}

QString TZulLogFiles::Line(TDateTime lAt, const QString &lText)
{
    const TZulFormatSettings &format = ZulFormatSettings();
    return FormatDateTime(format.ShortDateFormat + QLatin1Char(' ') + format.LongTimeFormat, lAt)
           + QStringLiteral(": ") + lText;
}

void TZulLogFiles::Append(TZulLog lLog, TDateTime lAt, const QString &lText)
{
    const QByteArray bytes = (Line(lAt, lText) + QStringLiteral("\r\n")).toUtf8();
    const std::lock_guard<std::mutex> lock(fMutex);
    QFile file(fFolder + FileName(lLog, lAt));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(bytes);
}

// ---- TZulLogMemo --------------------------------------------------------------------------

void TZulLogMemo::Append(QPlainTextEdit &lMemo, const QString &lLine)
{
    lMemo.setUpdatesEnabled(false);
    lMemo.appendPlainText(lLine);
    QTextDocument *document = lMemo.document();
    const int surplus = document->blockCount() - kMaxLines;
    if (surplus > 0) {
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, surplus);
        cursor.removeSelectedText();
    }
    lMemo.setUpdatesEnabled(true);
    QScrollBar *bar = lMemo.verticalScrollBar();
    bar->setValue(bar->maximum());
}

// ---- TZulPrinterLogs --------------------------------------------------------------------

// Follows on the main thread whether the main log's memo is seen: its window shown on a
// display. Read from any thread.
class TZulPrinterLogs::TShownWatch : public QObject
{
public:
    bool Shown() const { return fShown.load(); }

    void Watch(QPlainTextEdit *lMemo)
    {
        if (fWindow)
            fWindow->removeEventFilter(this);
        fWindow = lMemo ? lMemo->window() : nullptr;
        if (fWindow)
            fWindow->installEventFilter(this);
        fShown.store(fWindow && fWindow->isVisible() && onDisplay());
    }

protected:
    bool eventFilter(QObject *lWatched, QEvent *lEvent) override
    {
        if (lWatched == fWindow && lEvent->type() == QEvent::Show)
            fShown.store(onDisplay());
        else if (lWatched == fWindow && (lEvent->type() == QEvent::Hide || lEvent->type() == QEvent::Destroy))
            fShown.store(false);
        return false;
    }

private:
    static bool onDisplay()
    {
        const QString platform = QGuiApplication::platformName();
        return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    }

    QPointer<QWidget> fWindow;
    std::atomic<bool> fShown{false};
};

TZulPrinterLogs::TZulPrinterLogs(const QString &lDataFolder, TFileSwitch lFileSwitch, TClock lClock,
                                 TTerminal lTerminal)
    : fFiles(lDataFolder), fFileSwitch(std::move(lFileSwitch)), fClock(std::move(lClock)),
      fTerminal(lTerminal ? std::move(lTerminal) : TTerminal(&ZulWriteToStandardError)),
      fMainLogShown(std::make_unique<TShownWatch>()), fMainThreadContext(std::make_unique<QObject>())
{
}

TZulPrinterLogs::~TZulPrinterLogs() = default;

bool TZulPrinterLogs::FileSwitchOf(TZulLog lLog, bool lLogFile, bool lLowLogFile, bool lDeveloper)
{
    return lDeveloper || (lLog == TZulLog::Main ? lLogFile : lLowLogFile);
}

void TZulPrinterLogs::BindMemos(QPlainTextEdit *lLog, QPlainTextEdit *lLowLog, QPlainTextEdit *lEmulator)
{
    fMemoLog = lLog;
    fMainLogShown->Watch(lLog);
    fMemoLowLog = lLowLog;
    fMemoEmulator = lEmulator;
}

void TZulPrinterLogs::LogPrinter(TObject *, const QString &S)
{
    Log(TZulLog::Main, S);
}

void TZulPrinterLogs::LowLogPrinter(TObject *, const QString &S)
{
    Log(TZulLog::Device, S);
}

void TZulPrinterLogs::LowLogTerminal(TObject *, const QString &S)
{
    Log(TZulLog::Terminal, S);
}

void TZulPrinterLogs::LogEmulator(TObject *, const QString &S)
{
    Log(TZulLog::Emulator, S);
}

// No log shows a secret, whichever part of the service wrote the line. A line that goes to
// no file, terminal or window is not made at all: the command servers log every request.
void TZulPrinterLogs::Log(TZulLog lLog, const QString &S)
{
    const bool toFile = fFileSwitch && fFileSwitch(lLog);
    const bool toTerminal = lLog == TZulLog::Main && !fMainLogShown->Shown();
    const QCoreApplication *application = QCoreApplication::instance();
    const bool mainThread = application && QThread::currentThread() == application->thread();
    if (!toFile && !toTerminal && (!application || (mainThread && !MemoOf(lLog))))
        return;
    const QString text = TZulSecretMask::LogText(S);
    const TDateTime at = fClock();
    if (toFile)
        fFiles.Append(lLog, at, text);
    if (toTerminal)
        fTerminal((TZulLogFiles::Line(at, text) + QLatin1Char('\n')).toUtf8());
    if (!application)
        return;
    const QString line = lLog == TZulLog::Main ? TZulLogFiles::Line(at, text) : text;
    if (mainThread) {
        ShowInMemo(lLog, line);
        return;
    }
    // Never wait for the main thread here: it may itself be waiting for this thread to end.
    // Queued calls from one thread to one receiver arrive in the order they were made.
    QMetaObject::invokeMethod(
        fMainThreadContext.get(), [this, lLog, line] { ShowInMemo(lLog, line); }, Qt::QueuedConnection);
}

void TZulPrinterLogs::ShowInMemo(TZulLog lLog, const QString &lLine)
{
    if (QPlainTextEdit *memo = MemoOf(lLog))
        TZulLogMemo::Append(*memo, lLine);
}

QPlainTextEdit *TZulPrinterLogs::MemoOf(TZulLog lLog) const
{
    switch (lLog) {
    case TZulLog::Main:
        return fMemoLog;
    case TZulLog::Device:
    case TZulLog::Terminal:
        return fMemoLowLog;
    case TZulLog::Emulator:
        return fMemoEmulator;
    }
    return nullptr;
}
