// Reads common to every device link: bytes kept back between frames and the error text.
#include "platform/ZulLink.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes asked of the system at a time while readUntil looks for its end byte.
constexpr int kReadChunk = 4096;

}  // namespace

ZulLinkDeadline::ZulLinkDeadline(int timeoutMs)
    : fEnd(std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0)))
{
}

int ZulLinkDeadline::remainingMs() const
{
    const auto left = fEnd - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

ZulLinkRead ILink::readSome(int maxBytes, int timeoutMs)
{
    maxBytes = std::max(maxBytes, 1);
    if (!isOpen()) {
        setError(QStringLiteral("The link is not open"));
        return {ZulLinkStatus::Closed, {}};
    }
    if (!fKept.isEmpty())
        return {ZulLinkStatus::Ok, takeKept(maxBytes)};
    return receive(maxBytes, timeoutMs);
}

ZulLinkRead ILink::readUntil(char endByte, int timeoutMs, int maxBytes)
{
    maxBytes = std::max(maxBytes, 1);
    if (!isOpen()) {
        setError(QStringLiteral("The link is not open"));
        return {ZulLinkStatus::Closed, {}};
    }
    const ZulLinkDeadline deadline(timeoutMs);
    for (;;) {
        const qsizetype end = fKept.indexOf(endByte);
        if (end >= 0 && end < maxBytes)
            return {ZulLinkStatus::Ok, takeKept(end + 1)};
        if (fKept.size() >= maxBytes)
            return {ZulLinkStatus::LimitReached, takeKept(maxBytes)};
        ZulLinkRead more = receive(kReadChunk, deadline.remainingMs());
        if (more.status != ZulLinkStatus::Ok)
            return {more.status, takeKept(fKept.size())};
        fKept += more.bytes;
    }
}

void ILink::flushInput()
{
    fKept.clear();
    if (isOpen())
        discardReceived();
}

void ILink::setError(int errorNumber, const QString &context)
{
    const QString message = QString::fromLocal8Bit(std::strerror(errorNumber));
    fLastError = context.isEmpty() ? message : context + QStringLiteral(": ") + message;
}

QByteArray ILink::takeKept(qsizetype count)
{
    QByteArray taken = fKept.left(count);
    fKept.remove(0, taken.size());
    return taken;
}
