// The four logs: daily files, memo views and the hand-off of lines to the main thread.
#include "service/uZulPrinterLogs.h"

#include "core/ZulFormatSettings.h"
#include "platform/ZulStandardError.h"
#include "service/uZulSecretMask.h"
#include "platform/ZulMainThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QScrollBar>
#include <QTextCursor>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

// ---- TZulLogFiles -----------------------------------------------------------------------

namespace {

// A character a log shows by its code: every control character but the tab (C0, DEL and C1:
// line breaks, and the escapes that would drive the terminal of whoever reads the log) and
// the Unicode line and paragraph separators. The printable ASCII characters (every letter,
// digit and sign) pass with one comparison.
bool ShownByCode(QChar lChar)
{
    const char16_t code = lChar.unicode();
    if (char16_t(code - 0x20) < 0x5f)
        return false;
    return (code < 0x20 && code != u'\t') || (code >= 0x7f && code <= 0x9f) || code == 0x2028 || code == 0x2029;
}

// A text as one log line of plain characters: each control character written as the command
// answers write a line break ("^13^", "^27^"), so that no text, whatever peer it came from,
// starts a dated line of its own or reaches a reader's terminal as a command.
QString OneLine(const QString &lText)
{
    if (std::none_of(lText.begin(), lText.end(), ShownByCode))
        return lText;
    QString line;
    line.reserve(lText.size() + 16);
    for (const QChar c : lText) {
        if (ShownByCode(c))
            line += QLatin1Char('^') + QString::number(c.unicode()) + QLatin1Char('^');
        else
            line += c;
    }
    return line;
}

// The lines as the memo shows them, in one text made at its size: the main log's dated.
QString MemoText(QStringView lMoment, std::span<const QString> lTexts)
{
    qsizetype size = -1;
    for (const QString &text : lTexts)
        size += lMoment.size() + text.size() + 1;
    QString lines(size, Qt::Uninitialized);
    QChar *out = lines.data();
    for (const QString &text : lTexts) {
        if (out != lines.data())
            *out++ = QLatin1Char('\n');
        out = std::copy(lMoment.begin(), lMoment.end(), out);
        out = std::copy(text.begin(), text.end(), out);
    }
    return lines;
}

// The lines for a terminal, the main log's dated, as the pieces of text they are made of.
void ToTerminal(const TZulPrinterLogs::TTerminal &lTerminal, QStringView lMoment, std::span<const QString> lTexts)
{
    QVarLengthArray<QStringView, 12> pieces;
    for (const QString &text : lTexts)
        pieces << lMoment << text << u"\n";
    lTerminal({pieces.constData(), std::size_t(pieces.size())});
}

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

// The file of one log while its day lasts.
class TZulLogFiles::TOpenFile
{
public:
    explicit TOpenFile(const QString &lPath) : fFile(lPath) {}

    QString Path() const { return fFile.fileName(); }
    // Open for appending; false when the file cannot be had, or is no longer where it was.
    bool Ready()
    {
        if (fFile.isOpen() && QFileInfo::exists(fFile.fileName()))
            return true;
        fFile.close();
        return fFile.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    void Write(const QByteArray &lBytes)
    {
        if (fFile.write(lBytes) != lBytes.size() || !fFile.flush())
            fFile.close();
    }

private:
    QFile fFile;
};

TZulLogFiles::TZulLogFiles(const QString &lDataFolder) : fFolder(lDataFolder)
{
}

TZulLogFiles::~TZulLogFiles() = default;

QString TZulLogFiles::FileName(TZulLog lLog, TDateTime lAt)
{
    return QLatin1String(FilePrefix(lLog)) + FormatDateTime(ZulFormatSettings().ShortDateFormat, lAt)
           + QStringLiteral(".txt");
}

bool TZulLogFiles::IsLogFile(const QString &lName)
{
    if (!lName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return false;
    for (const TZulLog log : {TZulLog::Main, TZulLog::Device, TZulLog::Terminal, TZulLog::Emulator}) {
        if (lName.startsWith(QLatin1String(FilePrefix(log)), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The moment's text is made once a second on each thread (the command servers log two lines a
// request), unless the formats show milliseconds.
const QString &TZulLogFiles::Moment(TDateTime lAt)
{
    struct TMoment
    {
        int64_t Second = INT64_MIN;
        QString Date;
        QString Time;
        bool ShowsMilliseconds = false;
        QString Text;
    };
    thread_local TMoment moment;
    const TZulFormatSettings &format = ZulFormatSettings();
    // The formats kept are copies that share their text with the settings' until those change.
    const auto same = [](const QString &lKept, const QString &lNow) {
        return (lKept.constData() == lNow.constData() && lKept.size() == lNow.size()) || lKept == lNow;
    };
    if (!same(moment.Date, format.ShortDateFormat) || !same(moment.Time, format.LongTimeFormat)) {
        moment = {INT64_MIN, format.ShortDateFormat, format.LongTimeFormat,
                  format.ShortDateFormat.contains(QLatin1Char('z'), Qt::CaseInsensitive) ||
                      format.LongTimeFormat.contains(QLatin1Char('z'), Qt::CaseInsensitive),
                  {}};
    }
    const int64_t ms = std::llround(lAt * 86400000.0);
    const int64_t second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (second != moment.Second || moment.ShowsMilliseconds) {
        moment.Second = second;
        moment.Text =
            FormatDateTime(format.ShortDateFormat + QLatin1Char(' ') + format.LongTimeFormat, lAt) + QStringLiteral(": ");
    }
    return moment.Text;
}

QString TZulLogFiles::Line(TDateTime lAt, const QString &lText)
{
    return Moment(lAt) + lText;
}

void TZulLogFiles::Append(TZulLog lLog, TDateTime lAt, std::span<const QString> lTexts)
{
    // The lines of one call share their moment, so its text is made once.
    const QString moment = Moment(lAt);
    QString text;
    for (const QString &line : lTexts)
        text += moment + line + QStringLiteral("\r\n");
    const QByteArray bytes = text.toUtf8();
    const QString path = fFolder + FileName(lLog, lAt);
    const std::lock_guard<std::mutex> lock(fMutex);
    std::unique_ptr<TOpenFile> &file = fOpen.at(std::size_t(lLog));
    if (!file || file->Path() != path)
        file = std::make_unique<TOpenFile>(path);
    if (file->Ready())
        file->Write(bytes);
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
    explicit TShownWatch(std::function<void()> lOnShown) : fOnShown(std::move(lOnShown)) {}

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
        if (lWatched == fWindow && lEvent->type() == QEvent::Show) {
            fShown.store(onDisplay());
            if (fShown.load())
                fOnShown();
        }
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

    std::function<void()> fOnShown;
    QPointer<QWidget> fWindow;
    std::atomic<bool> fShown{false};
};

TZulPrinterLogs::TZulPrinterLogs(const QString &lDataFolder, TFileSwitch lFileSwitch, TClock lClock,
                                 TTerminal lTerminal)
    : fFiles(lDataFolder), fFileSwitch(std::move(lFileSwitch)), fClock(std::move(lClock)),
      fTerminal(lTerminal ? std::move(lTerminal) : TTerminal(&ZulWriteToStandardError)),
      fMainLogShown(std::make_unique<TShownWatch>([this] { FlushMemos(); })),
      fMainThreadContext(std::make_unique<QObject>()),
      fMemoFlush(std::make_unique<QTimer>())
{
    fMemoFlush->setSingleShot(true);
    fMemoFlush->setInterval(kMemoDelayMs);
    QObject::connect(fMemoFlush.get(), &QTimer::timeout, fMemoFlush.get(), [this] { FlushMemos(); });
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
    Log(TZulLog::Main, {&S, 1});
}

void TZulPrinterLogs::LogPrinterAlert(const QString &S)
{
    Log(TZulLog::Main, {&S, 1}, true);
}

void TZulPrinterLogs::LowLogPrinter(TObject *, const QString &S)
{
    Log(TZulLog::Device, {&S, 1});
}

void TZulPrinterLogs::LowLogTerminal(TObject *, const QString &S)
{
    Log(TZulLog::Terminal, {&S, 1});
}

void TZulPrinterLogs::LogEmulator(TObject *, const QString &S)
{
    Log(TZulLog::Emulator, {&S, 1});
}

void TZulPrinterLogs::LogEmulatorLines(const QStringList &lLines)
{
    Log(TZulLog::Emulator, {lLines.constData(), std::size_t(lLines.size())});
}

// No log shows a secret, whichever part of the service wrote the line. A line that goes to
// no file, terminal or window is not made at all: the command servers log every request.
void TZulPrinterLogs::Log(TZulLog lLog, std::span<const QString> lLines, bool lAlwaysToTerminal)
{
    const bool toFile = fFileSwitch && fFileSwitch(lLog);
    const bool toTerminal = lAlwaysToTerminal || (lLog == TZulLog::Main && !fMainLogShown->Shown());
    const bool mainThread = ZulOnMainThread();
    const bool toMemo = QCoreApplication::instance() && (!mainThread || MemoOf(lLog));
    if (lLines.empty() || (!toFile && !toTerminal && !toMemo))
        return;
    QVarLengthArray<QString, 4> texts;
    for (const QString &S : lLines)
        texts.append(TZulSecretMask::LogText(OneLine(S)));
    const TDateTime at = fClock();
    const std::span<const QString> lines{texts.constData(), std::size_t(texts.size())};
    if (toFile)
        fFiles.Append(lLog, at, lines);
    const QStringView moment = lLog == TZulLog::Main ? QStringView(TZulLogFiles::Moment(at)) : QStringView();
    if (toTerminal)
        ToTerminal(fTerminal, moment, lines);
    if (!toMemo)
        return;
    // One memo append takes the lines together: its text of several lines counts as several.
    QString shown = MemoText(moment, lines);
    if (mainThread) {
        ShowInMemo(lLog, shown);
        return;
    }
    // Never wait for the main thread here: it may itself be waiting for this thread to end.
    // Queued calls from one thread to one receiver arrive in the order they were made.
    QMetaObject::invokeMethod(
        fMainThreadContext.get(), [this, lLog, shown = std::move(shown)] { ShowInMemo(lLog, shown); },
        Qt::QueuedConnection);
}

void TZulPrinterLogs::ShowInMemo(TZulLog lLog, const QString &lLine)
{
    if (!MemoOf(lLog))
        return;
    fMemoLines.emplace_back(lLog, lLine);
    if (fMainLogShown->Shown()) {
        if (!fMemoFlush->isActive())
            fMemoFlush->start();
    } else if (fMemoLines.size() > std::size_t(kMaxWaitingLines)) {
        fMemoLines = lastLinesOfEachMemo();
    }
}

// One append per memo (the device and terminal logs share theirs); lines the memo would
// drop at once are never laid out.
void TZulPrinterLogs::FlushMemos()
{
    fMemoFlush->stop();
    std::vector<std::pair<QPlainTextEdit *, QStringList>> batches;
    for (auto &[log, line] : lastLinesOfEachMemo()) {
        QPlainTextEdit *memo = MemoOf(log);
        auto batch = std::find_if(batches.begin(), batches.end(), [memo](const auto &b) { return b.first == memo; });
        if (batch == batches.end())
            batch = batches.insert(batches.end(), {memo, {}});
        batch->second.append(std::move(line));
    }
    fMemoLines.clear();
    for (auto &[memo, lines] : batches)
        TZulLogMemo::Append(*memo, lines.join(QLatin1Char('\n')));
}

// The waiting lines a memo would still show: its last kMaxLines, in their order; the lines
// of a memo that is gone are dropped.
std::vector<std::pair<TZulLog, QString>> TZulPrinterLogs::lastLinesOfEachMemo() const
{
    std::vector<std::pair<TZulLog, QString>> kept;
    std::vector<std::pair<QPlainTextEdit *, int32_t>> counts;
    for (auto line = fMemoLines.rbegin(); line != fMemoLines.rend(); ++line) {
        QPlainTextEdit *memo = MemoOf(line->first);
        if (!memo)
            continue;
        auto count = std::find_if(counts.begin(), counts.end(), [memo](const auto &c) { return c.first == memo; });
        if (count == counts.end())
            count = counts.insert(counts.end(), {memo, 0});
        if (++count->second <= TZulLogMemo::kMaxLines)
            kept.push_back(*line);
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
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
