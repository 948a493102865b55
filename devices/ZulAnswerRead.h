// ZulReadAnswer: reads a device's answer off a driver's link until the protocol finds it whole
// or the wait for it ends, shared by the fiscal printers and the payment terminals.
#pragma once

#include "devices/ZulDriverClock.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

class ILink;

// How long an answer may take and how it is read.
struct ZulAnswerWait
{
    // The whole wait: firstMs, then tryMs for each of tries (taken as 1 when lower).
    int64_t firstMs = 0;
    int64_t tryMs = 0;
    int tries = 1;
    // Bytes asked of the link at a time.
    int readChunk = 4096;
    // A pause on the clock after each read that brought bytes (a paced device).
    int32_t pauseAfterBytesMs = 0;
    // At least one read, however the clock runs; otherwise none once the clock is past the wait.
    bool readAtOnce = false;
    // Past this many bytes without a whole answer the read ends TooLong; 0: no bound.
    qsizetype maxBytes = 0;

    int64_t totalMs() const;
};

// What the protocol makes of the bytes so far, after each read.
enum class ZulAnswerState
{
    More,   // no whole answer yet
    Whole,  // the answer is in
    GiveUp, // what came can no longer become an answer (noise, too long)
};

enum class ZulAnswerEnd
{
    Whole,
    GaveUp,
    LinkLost, // the link closed or failed first (its lastError says why)
    TooLong,  // more than maxBytes came without a whole answer
    TimedOut,
};

struct ZulAnswerRead
{
    ZulAnswerEnd end = ZulAnswerEnd::TimedOut;
    // Every byte read, as received (stale frames and noise included).
    QByteArray received;
};

// Reads lLink until lState finds a whole answer or gives up, the link fails, more than
// maxBytes came or lWait ends on lClock. Each read waits at most 50 ms, so a test clock ends
// a long wait after a few short reads. lState gets the bytes of the last read and all received
// so far; lPump (may be empty) runs between reads.
ZulAnswerRead ZulReadAnswer(ILink &lLink, const ZulDriverClock &lClock, const ZulAnswerWait &lWait,
                            const std::function<ZulAnswerState(const QByteArray &lLast, const QByteArray &lReceived)> &lState,
                            const std::function<void()> &lPump);
