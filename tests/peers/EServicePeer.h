// EServicePeer: an eService card payment terminal for tests. It reads STX/FS/ETX/LRC frames
// and the lone EOT over a loopback TCP socket or a pseudo-terminal from a thread of its own,
// with a frame reader, an LRC and a Windows-1250 table of its own, so a mistake in the
// driver's frame code cannot be repeated here and cancel itself out. It plays a terminal's
// transaction flow as the status replies report it, keeps a journal of every frame received
// and misbehaves on request.
#pragma once

#include "PeerLink.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class EServicePeer
{
public:
    // One entry of the journal: a frame, or the lone EOT.
    struct Frame
    {
        QByteArray raw;       // the bytes that came: STX to LRC, or the single EOT
        QStringList fields;   // the body split at FS, decoded as Windows-1250; {"EOT"} for the EOT
        bool lrcOk = false;   // the LRC byte matched (true for the EOT)
    };

    // What the terminal does after it accepted a sale, reversal or refund request. The status
    // replies walk through the flow's statuses, one step per status request; the end request
    // answers the flow's end record once the flow has reached status 6.
    enum class Flow
    {
        Accepted,  // 1 card, 2 PIN, 4 server, 6 end; end result 0 "Zaakceptowano"
        Refused,   // 1 card, 4 server, 6 end; end result 1 "Odrzucona"
        CopyPrompt,// 1 card, 4 server, then 10 "Oczekiwanie na kopię" with a prompt until a data
                   // input comes, then 6 end; end result 0
        Batch,     // 1 card, 13 twice (a batch read clears one each), then 6; end result 0
    };

    // Misbehaviour for the next frames that ask something (EOT never counts).
    enum class Fault
    {
        None,
        Silent,     // no reply at all
        Split,      // the reply in two writes, 100 ms apart, cut in the middle of the body
        BadLrc,     // the reply with its LRC byte flipped
        Late,       // the reply only after lateMs, written in one piece
        ShortEnd,   // an end reply whose record field holds only 10 items
        OnlyCode,   // a reply holding STX, the request code and ETX, LRC (no result field)
        Busy,       // result field "7" (wrong order of calls)
    };

    EServicePeer();
    ~EServicePeer();
    EServicePeer(const EServicePeer &) = delete;
    EServicePeer &operator=(const EServicePeer &) = delete;

    // Listens on 127.0.0.1 on a free port and serves one connection at a time (a new one
    // replaces the old); EOT from the driver closes the connection. False when the socket
    // cannot be set up or the peer already runs.
    [[nodiscard]] bool startTcp();
    uint16_t port() const;
    // Opens a pseudo-terminal in raw mode; a driver opens devicePath().
    [[nodiscard]] bool startPty();
    QString devicePath() const;
    void stop();

    // The flow that the next accepted sale, reversal or refund plays (default Accepted).
    void setFlow(Flow lFlow);
    // lFault for the next lTimes frames that ask something (0: until replaced).
    void setFault(Fault lFault, int lTimes = 1, int lLateMs = 0);
    // The status the terminal reports when no flow runs (default 0, ready). A test sets 6 to
    // play a transaction that finished while the driver was away: the next end request then
    // answers the pending record and the status returns to 0.
    void setIdleStatus(int32_t lStatus);
    // The items of the end record's field 5 (32 by default: "TRN" numbers, codes and the
    // fields the slip reads, see the .cpp); the amount item 11 follows the sale's amount.
    void setRecordItems(const QStringList &lItems);
    // The terminal information (field 2 of the "26" reply), default "eService TEST 1.0,SN123".
    void setInfo(const QString &lInfo);

    // Every frame received so far, in order.
    QList<Frame> journal() const;
    void clearJournal();
    // Waits up to lTimeout for the journal to hold lCount entries; false when it does not.
    bool waitForFrames(int lCount, std::chrono::milliseconds lTimeout) const;
    // How many sale, reversal and refund requests ("21" with type 1, 10, 6) came: the charges
    // the terminal was asked to make.
    int chargeRequests() const;

private:
    void onInput(const QByteArray &lBytes);
    void onClosed();
    void serveFrame(const QByteArray &lFrame);
    QByteArray answer(const QStringList &lFields);
    void reply(const QStringList &lFields);

    PeerLink fLink;
    mutable std::mutex fMutex;
    mutable std::condition_variable fChanged;
    QByteArray fPending;           // bytes of a frame not yet whole
    QList<Frame> fJournal;
    Flow fFlow = Flow::Accepted;
    Fault fFault = Fault::None;
    int fFaultTimes = 0;
    int fLateMs = 0;
    int32_t fIdleStatus = 0;
    QList<int32_t> fSteps;         // the statuses of the running flow still to report
    int32_t fStatus = 0;           // the status reported now
    bool fEndPending = false;      // an end record waits for the end request
    int32_t fEndResult = 0;
    int32_t fEndType = 0;
    QString fAmount;               // the amount of the last charge request, in hundredths
    QStringList fRecordItems;
    QString fInfo;
    QString fSequence;             // the sequence text of the status replies
};
