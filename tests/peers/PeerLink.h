// PeerLink: the link side of a test printer. It listens on loopback TCP and serves one
// connection at a time, or holds a pseudo-terminal in raw mode, and runs a thread of its own
// that hands every read to the printer and writes the printer's answers back.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class PeerLink
{
public:
    // lOnInput gets the bytes of each read; lOnClosed runs whenever the connection ends (closed
    // by either side or replaced by a new one), so the printer can drop what it half read.
    // Both run on the link's thread.
    PeerLink(std::function<void(const QByteArray &lBytes)> lOnInput, std::function<void()> lOnClosed);
    ~PeerLink();
    PeerLink(const PeerLink &) = delete;
    PeerLink &operator=(const PeerLink &) = delete;

    // Listens on 127.0.0.1 on a free port. False when the socket cannot be set up or the link
    // already runs.
    [[nodiscard]] bool startTcp();
    uint16_t port() const { return fPort; }
    // Opens a pseudo-terminal in raw mode. False when no pseudo-terminal can be had or the
    // link already runs.
    [[nodiscard]] bool startPty();
    QString devicePath() const { return fDevicePath; }
    // Stops the thread and closes everything; also run by the destructor.
    void stop();

    // On the link's thread only (from lOnInput): write to the connection, end it, ask
    // whether one is there. A write that fails ends the connection.
    void send(const QByteArray &lBytes);
    // A flood the printers' peers write: more than the socket buffers of both ends hold, so
    // it cannot all be written while the driver does not read.
    static constexpr qsizetype FloodBytes = 64 * 1024 * 1024;
    // Writes lCount bytes that make no frame of any protocol ('x') in 64 KiB writes, each
    // ending in lTail, until all are written or the connection ends: a write the driver does not
    // take blocks the link's thread until the driver reads on or closes the link.
    void flood(qsizetype lCount, const QByteArray &lTail = {});
    void closeClient();
    bool hasClient() const { return fClientFd >= 0; }
    // Whether the bytes written have reached the driver's side and wait there unread: over
    // TCP, none is left that the driver's system has not acknowledged; on a pseudo-terminal,
    // its input queue holds bytes. For a driver that is not reading. Any thread.
    bool unreadAtDriver() const;
    // Whether a flood is being written: begun and neither all written nor ended by the
    // connection's end. Any thread.
    bool flooding() const { return fFlooding; }

private:
    bool startThread();
    void run();
    void acceptClient();
    void readClient();

    std::function<void(const QByteArray &)> fOnInput;
    std::function<void()> fOnClosed;

    // Owned by the link's thread while it runs.
    std::thread fThread;
    int fWake[2] = {-1, -1};
    int fListenFd = -1;
    int fClientFd = -1;
    int fPtyKeeper = -1; // the terminal side held open so the master never sees a hang-up
    bool fIsTcp = false;
    uint16_t fPort = 0;
    QString fDevicePath;
    std::atomic<bool> fFlooding = false;
};
