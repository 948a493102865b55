// zulsane's runs: the device list backend by backend, and one scan read from the child's header and PNM image.
#include "devices/scanner/ZulSaneSession.h"

#include "platform/ZulEndingWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// How often a waiting scan looks at its cancel flag.
constexpr int kCancelPollMs = 50;

// Ends lProcess: it may exit on its own within lGrace, else it is killed.
void endChild(QProcess &lProcess, std::chrono::milliseconds lGrace)
{
    if (lProcess.state() == QProcess::NotRunning)
        return;
    if (!lProcess.waitForFinished(int(lGrace.count()))) {
        lProcess.kill();
        lProcess.waitForFinished(-1);
    }
}

// A scan's outcome as it comes: "ZULSANE <status> <byte count>\n" and that many bytes.
class TScanOutcome
{
public:
    // Takes what the child wrote so far; false when it is no outcome of zulsane.
    bool Take(const QByteArray &lBytes)
    {
        fBuffer += lBytes;
        if (fSize >= 0)
            return true;
        const qsizetype end = fBuffer.indexOf('\n');
        if (end < 0)
            return fBuffer.size() < 64;
        const QList<QByteArray> header = fBuffer.left(end).split(' ');
        bool statusOk = false, sizeOk = false;
        if (header.size() != 3 || header.at(0) != "ZULSANE")
            return false;
        fStatus = header.at(1).toInt(&statusOk);
        fSize = header.at(2).toLongLong(&sizeOk);
        fBuffer.remove(0, end + 1);
        return statusOk && sizeOk && fSize >= 0;
    }
    bool Whole() const { return fSize >= 0 && fBuffer.size() >= fSize; }
    int32_t Status() const { return fStatus; }
    QByteArray Image() const { return fBuffer.left(fSize); }

private:
    QByteArray fBuffer;
    int32_t fStatus = TZulSaneSession::StatusIoError;
    qint64 fSize = -1;
};

// A zulsane run of its own; its errors go where this program's go.
std::unique_ptr<QProcess> startChild(const TZulSaneProgram &lProgram, const QStringList &lArguments)
{
    auto child = std::make_unique<QProcess>();
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(lProgram.Path, lArguments, QIODevice::ReadOnly);
    return child;
}

// True once no child runs; else waits a short while for the first one still running. (A
// process's end is taken in by a wait on it: this thread runs no event loop.)
bool allFinished(const std::vector<std::unique_ptr<QProcess>> &lChildren)
{
    for (const auto &child : lChildren)
        if (child->state() != QProcess::NotRunning)
            child->waitForFinished(0);
    for (const auto &child : lChildren) {
        if (child->state() != QProcess::NotRunning) {
            child->waitForFinished(kCancelPollMs);
            return false;
        }
    }
    return true;
}

// The lines a child wrote, when it ended well; none from a child that failed or was still
// running, which is ended.
QStringList linesOf(QProcess &lChild)
{
    const bool ended = lChild.state() == QProcess::NotRunning || lChild.waitForFinished(0);
    endChild(lChild, std::chrono::milliseconds(0));
    if (!ended || lChild.exitStatus() != QProcess::NormalExit || lChild.exitCode() != 0)
        return {};
    return QString::fromUtf8(lChild.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The lines of one zulsane run that ends within lOverdue.
QStringList childLines(const TZulSaneProgram &lProgram, const QStringList &lArguments,
                       const std::function<bool()> &lOverdue)
{
    std::vector<std::unique_ptr<QProcess>> child;
    child.push_back(startChild(lProgram, lArguments));
    static_cast<void>(ZulTryUntil([&] { return allFinished(child); }, lOverdue));
    return linesOf(*child.front());
}

} // namespace

TZulSaneProgram TZulSaneProgram::Installed()
{
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/zulsane")};
}

// ---- Session --------------------------------------------------------------------------------

QList<TZulSaneDeviceInfo> TZulSaneSession::Devices(const TZulSaneProgram &lProgram, const QString &lBackend,
                                                    const std::function<bool()> &lGiveUp)
{
    const QDeadlineTimer bound(lProgram.ListBound);
    const auto overdue = [&] { return bound.hasExpired() || (lGiveUp && lGiveUp()); };
    const QStringList backends = lBackend.isEmpty() ? childLines(lProgram, {QStringLiteral("backends")}, overdue)
                                                    : QStringList{lBackend};
    std::vector<std::unique_ptr<QProcess>> children;
    for (const QString &backend : backends)
        children.push_back(startChild(lProgram, {QStringLiteral("list"), backend}));
    static_cast<void>(ZulTryUntil([&] { return allFinished(children); }, overdue));

    QList<TZulSaneDeviceInfo> devices;
    for (const auto &child : children) {
        for (const QString &line : linesOf(*child)) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() == 4)
                devices.append({fields.at(0), fields.at(1), fields.at(2), fields.at(3)});
        }
    }
    return devices;
}

// ---- Device ---------------------------------------------------------------------------------

TZulSaneDevice::TZulSaneDevice(QString lName, TZulSaneProgram lProgram)
    : fName(std::move(lName)), fProgram(std::move(lProgram))
{
}

int32_t TZulSaneDevice::Acquire(const TZulSaneOptions &lOptions, const std::atomic<bool> &lCancelled,
                                QImage &lImage) const
{
    QStringList arguments{QStringLiteral("scan"), fName};
    for (const auto &[name, value] : lOptions)
        arguments.append(name + QLatin1Char('=') + value);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(fProgram.Path, arguments, QIODevice::ReadOnly);

    TScanOutcome outcome;
    QDeadlineTimer bound(fProgram.ScanBound);
    bool cancelled = false;
    bool readable = true;
    while (readable && !outcome.Whole() && child.state() != QProcess::NotRunning && !bound.hasExpired()) {
        if (lCancelled && !cancelled) {
            // The child answers a cancel with its outcome; one that does not is killed.
            cancelled = true;
            child.terminate();
            bound = QDeadlineTimer(fProgram.Grace);
        }
        child.waitForReadyRead(int(std::min<qint64>(kCancelPollMs, std::max<qint64>(0, bound.remainingTime()))));
        readable = outcome.Take(child.readAllStandardOutput());
    }
    // A child that exited may still have left its last bytes.
    if (readable && !outcome.Whole())
        readable = outcome.Take(child.readAllStandardOutput());
    endChild(child, outcome.Whole() ? fProgram.Grace : std::chrono::milliseconds(0));

    if (!readable || !outcome.Whole())
        return cancelled ? TZulSaneSession::StatusCancelled : TZulSaneSession::StatusIoError;
    if (outcome.Status() != TZulSaneSession::StatusGood)
        return outcome.Status();
    lImage = QImage::fromData(outcome.Image());
    return lImage.isNull() ? TZulSaneSession::StatusIoError : TZulSaneSession::StatusGood;
}
