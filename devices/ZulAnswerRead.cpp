// The read of a device's answer: short reads on the driver's clock until the protocol finds the
// answer whole, the link fails, too much came or the wait ends.
#include "devices/ZulAnswerRead.h"

#include "platform/ZulLink.h"

#include <algorithm>

namespace {

// The longest single wait for bytes: the clock decides when the whole wait is over.
constexpr int64_t ReadSliceMs = 50;

} // namespace

int64_t ZulAnswerWait::totalMs() const
{
    return firstMs + std::max(tries, 1) * tryMs;
}

ZulAnswerRead ZulReadAnswer(ILink &lLink, const ZulDriverClock &lClock, const ZulAnswerWait &lWait,
                            const std::function<ZulAnswerState(const QByteArray &lLast, const QByteArray &lReceived)> &lState,
                            const std::function<void()> &lPump)
{
    const int64_t waitMs = lWait.totalMs();
    const int64_t deadline = lClock.nowMs() + waitMs;
    ZulAnswerRead result;
    for (int64_t left = lWait.readAtOnce ? waitMs : deadline - lClock.nowMs(); left > 0;
         left = deadline - lClock.nowMs()) {
        const ZulLinkRead read = lLink.readSome(lWait.readChunk, static_cast<int>(std::min(left, ReadSliceMs)));
        result.received += read.bytes;
        if (lWait.pauseAfterBytesMs > 0 && !read.bytes.isEmpty())
            lClock.sleepMs(lWait.pauseAfterBytesMs);
        switch (lState(read.bytes, result.received)) {
        case ZulAnswerState::Whole:
            result.end = ZulAnswerEnd::Whole;
            return result;
        case ZulAnswerState::GiveUp:
            result.end = ZulAnswerEnd::GaveUp;
            return result;
        case ZulAnswerState::More:
            break;
        }
        if (read.status == ZulLinkStatus::Closed || read.status == ZulLinkStatus::Failed) {
            result.end = ZulAnswerEnd::LinkLost;
            return result;
        }
        if (lWait.maxBytes > 0 && result.received.size() > lWait.maxBytes) {
            result.end = ZulAnswerEnd::TooLong;
            return result;
        }
        if (lPump)
            lPump();
    }
    return result;
}
