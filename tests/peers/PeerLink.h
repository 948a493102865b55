// PeerLink: the link side of a test printer. It listens on loopback TCP and serves one
// connection at a time, or holds a pseudo-terminal in raw mode, and runs a thread of its own
// that hands every read to the printer and writes the printer's answers back.
#pragma once

#include <QByteArray>
#include <QString>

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
    void closeClient();
    bool hasClient() const { return fClientFd >= 0; }
    // Whether the bytes written have reached the driver's side and wait there unread: over
    // TCP, none is left that the driver's system has not acknowledged; on a pseudo-terminal,
    // its input queue holds bytes. For a driver that is not reading. Any thread.
    bool unreadAtDriver() const;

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
};
