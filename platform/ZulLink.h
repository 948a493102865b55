// The byte link a device driver talks over: a serial port, a TCP connection or a Bluetooth
// RFCOMM socket behind one interface, with blocking reads and writes bounded by a time-out
// that the caller gives with each call. Opening takes settings of each kind's own.
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// How a read ended.
enum class ZulLinkStatus {
    Ok,            // bytes arrived; for readUntil the end byte is the last of them
    TimedOut,      // the time-out passed first
    LimitReached,  // readUntil collected its maximum without meeting the end byte
    Closed,        // the other end went away, or the link is closed or was closed meanwhile
    Failed,        // the system refused the read
};

// The outcome of a read: its status and the bytes it took. A read that ends TimedOut,
// Closed or Failed still hands over the bytes that arrived before it ended.
struct ZulLinkRead
{
    ZulLinkStatus status = ZulLinkStatus::Failed;
    QByteArray bytes;
};

// The moment a time-out given in milliseconds ends, on the monotonic clock.
class ZulLinkDeadline
{
public:
    explicit ZulLinkDeadline(int timeoutMs);
    // Milliseconds left, rounded up so that a wait for them never ends early; 0 once passed.
    int remainingMs() const;

private:
    std::chrono::steady_clock::time_point fEnd;
};

// One link is used by one exchange at a time (the driver serialises its exchanges); the one
// call that may come from another thread is close(), which ends a waiting read or write.
// Time-outs are in milliseconds; 0 or less means "only what can be done at once".
class ILink
{
public:
    virtual ~ILink() = default;
    ILink(const ILink &) = delete;
    ILink &operator=(const ILink &) = delete;

    // Closes the link. A read or write waiting in another thread ends at once with Closed
    // (false for a write). Bytes not yet sent may be dropped. Closing a closed link does nothing.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Sends all of bytes, waiting at most timeoutMs for the link to take them. False with
    // lastError set when the link is not open, the system refuses, the other end has gone or
    // the time-out passed (part of the bytes may have been sent then). No bytes: true.
    [[nodiscard]] virtual bool write(const QByteArray &bytes, int timeoutMs) = 0;

    // Waits at most timeoutMs for bytes and answers Ok with those available, at most
    // maxBytes (taken as 1 when lower). TimedOut with no bytes when nothing came; Closed or
    // Failed (lastError set) when the link is not open, has gone or the system refuses.
    ZulLinkRead readSome(int maxBytes, int timeoutMs);
    // Collects bytes up to and including the first endByte, waiting at most timeoutMs in
    // all: Ok with the bytes, endByte last. LimitReached with the first maxBytes (taken as 1
    // when lower) when they hold no endByte. Bytes after the end byte or the limit are kept
    // for the next read. Any other status comes with the bytes collected before it.
    ZulLinkRead readUntil(char endByte, int timeoutMs, int maxBytes);
    // Discards every byte received and not yet read: stale replies and line noise.
    void flushInput();

    // The system's message for the last failed call (prefixed with the device or address
    // it concerned where there is one); kept until another call fails.
    QString lastError() const { return fLastError; }

protected:
    ILink() = default;

    // Waits at most timeoutMs for bytes and reads those available, at most maxBytes; the
    // contract of readSome without the bytes kept back by readUntil.
    virtual ZulLinkRead receive(int maxBytes, int timeoutMs) = 0;
    // Discards what the system holds received and unread.
    virtual void discardReceived() = 0;

    void setError(const QString &text) { fLastError = text; }
    // Records the system's message for errorNumber, after "context: " when context is given.
    void setError(int errorNumber, const QString &context = QString());
    // Forgets the bytes kept back by readUntil (an opening link starts with none).
    void dropKeptBytes() { fKept.clear(); }

private:
    QByteArray takeKept(qsizetype count);

    QByteArray fKept;
    QString fLastError;
};
