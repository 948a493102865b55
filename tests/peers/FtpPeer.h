// FtpPeer: an FTP server on loopback for the behaviour a real one is not made to show: a
// folder listing of hundreds of megabytes, a SIZE answer that lies, a file that never ends,
// a transfer that trickles for ever. It takes any user and password, serves one folder (a
// path's folder part is not looked at) over one control connection at a time, passive mode
// only (EPSV and PASV), renames and deletes its files, and runs on a thread of its own.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

class FtpPeer
{
public:
    // One file of the served folder.
    struct File
    {
        QByteArray content;      // what RETR sends first
        int64_t repeatBytes = 0; // then this many more bytes ('x'), sent in large pieces
        bool trickle = false;    // then one byte every 100 ms until the client or the peer ends
        int64_t announced = -1;  // SIZE's answer; -1: the real size (content and repeatBytes)
        bool hideSize = false;   // SIZE not understood (502), as some servers answer
    };

    FtpPeer() = default;
    ~FtpPeer();
    FtpPeer(const FtpPeer &) = delete;
    FtpPeer &operator=(const FtpPeer &) = delete;

    // Listens on 127.0.0.1 on a free port; false when the socket cannot be set up.
    [[nodiscard]] bool start();
    uint16_t port() const { return fPort; }
    // Ends every connection and the thread; also run by the destructor.
    void stop();

    // Set before the client connects (or between its requests).
    void addFile(const QString &lName, const File &lFile);
    // The listing LIST sends: the Unix line of every file, then lLine lCount times.
    void setListingPadding(const QByteArray &lLine, int64_t lCount);

    // The command lines received so far, the password's value left out.
    QStringList commands() const;
    // The bytes of files sent so far (what the data connections took).
    int64_t sentBytes() const { return fSent.load(); }
    // Whether a file's bytes are being sent now (a listing's data connection does not count).
    bool sendingFile() const { return fSendingFile.load(); }

private:
    void run();
    void serve(int lControl);
    bool answer(int lControl, const QByteArray &lLine);
    int acceptData(int &lPassive);
    bool sendListing(int lData);
    bool sendFile(int lData, const File &lFile);
    bool sendAll(int lData, const char *lBytes, int64_t lSize);
    bool waitWritable(int lFd);

    std::thread fThread;
    int fWake[2] = {-1, -1};
    int fListen = -1;
    uint16_t fPort = 0;
    std::atomic<bool> fStopping{false};
    std::atomic<int64_t> fSent{0};
    std::atomic<bool> fSendingFile{false};

    mutable std::mutex fMutex; // guards the fields below
    QMap<QString, File> fFiles;
    QByteArray fPaddingLine;
    int64_t fPaddingCount = 0;
    QStringList fCommands;
};
