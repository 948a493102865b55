#include "platform/ZulStandardError.h"
#include "platform/ZulMainThread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>

#include <poll.h>
#include <string.h>
#include <unistd.h>

namespace {

// A pipe that polls writable has room for PIPE_BUF bytes: a write of at most that much never
// waits. Lines go in such pieces, each after asking again, cut at a line's end where one lies
// in the piece, so what a full pipe drops is whole lines.
void writeNow(const QByteArray &lLines)
{
    const char *data = lLines.constData();
    qsizetype left = lLines.size();
    while (left > 0) {
        pollfd ready{STDERR_FILENO, POLLOUT, 0};
        if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0)
            return;
        qsizetype piece = std::min<qsizetype>(left, PIPE_BUF);
        if (piece < left) {
            const char *lineEnd = static_cast<const char *>(::memrchr(data, '\n', size_t(piece)));
            if (lineEnd)
                piece = lineEnd - data + 1;
        }
        const ssize_t written = ::write(STDERR_FILENO, data, size_t(piece));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}

// The lines held for the main thread's next wait, as the text they were given in.
class THeldLines
{
public:
    static THeldLines &Instance()
    {
        static THeldLines held;
        return held;
    }

    // What fills a pipe's write goes at once as well.
    void Write(std::span<const QStringView> lPieces)
    {
        qsizetype size = 0;
        for (const QStringView piece : lPieces)
            size += piece.size();
        const std::lock_guard<std::mutex> guard(fLock);
        const qsizetype held = fHeld.size();
        fHeld.resize(held + size);
        QChar *out = fHeld.data() + held;
        for (const QStringView piece : lPieces)
            out = std::copy(piece.begin(), piece.end(), out);
        if (!holdOnThisThread() || fHeld.size() >= PIPE_BUF)
            writeHeld();
    }

    void Flush()
    {
        const std::lock_guard<std::mutex> guard(fLock);
        writeHeld();
    }

private:
    // Whether the caller is the main thread inside its running event loop, whose dispatcher
    // then writes the held lines each time before it waits.
    bool holdOnThisThread()
    {
        if (!ZulOnMainThread())
            return false;
        QThread *thread = QCoreApplication::instance()->thread();
        if (thread->loopLevel() == 0)
            return false;
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread);
        if (!dispatcher)
            return false;
        if (dispatcher != fWatched) {
            fWatched = dispatcher;
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &ZulFlushStandardError);
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &ZulFlushStandardError);
            qAddPostRoutine(&ZulFlushStandardError);
        }
        return true;
    }

    void writeHeld()
    {
        if (fHeld.isEmpty())
            return;
        writeNow(fHeld.toUtf8());
        // The buffer is kept for the next turn's lines, unless a long text made it large.
        if (fHeld.capacity() > kKeptCapacity)
            fHeld.clear();
        else
            fHeld.truncate(0);
    }

    static constexpr qsizetype kKeptCapacity = 4 * PIPE_BUF;

    std::mutex fLock;
    QString fHeld;
    QPointer<QAbstractEventDispatcher> fWatched;
};

} // namespace

void ZulWriteToStandardError(std::span<const QStringView> lPieces)
{
    THeldLines::Instance().Write(lPieces);
}

void ZulFlushStandardError()
{
    THeldLines::Instance().Flush();
}
