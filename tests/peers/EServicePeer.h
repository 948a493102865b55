// EServicePeer: an eService card payment terminal for tests. It reads STX/FS/ETX/LRC frames
// and the lone EOT over a loopback TCP socket or a pseudo-terminal from a thread of its own,
// with a frame reader, an LRC and a Windows-1250 table of its own, so a mistake in the
// driver's frame code cannot be repeated here and cancel itself out. It plays a terminal's
// transaction flow as the status replies report it, keeps a journal of every frame received
// and misbehaves on request.
//
// Wire behaviour:
// - A frame is STX, body, ETX, LRC (the XOR of every byte after STX up to and including ETX);
//   it may come split over any number of reads. Bytes outside a frame are ignored, except a
//   lone EOT, which is journalled as {"EOT"} and ends the TCP connection. A frame whose LRC is
//   wrong is journalled with lrcOk false and not answered.
// - A reply is STX, its fields joined by FS, ETX, LRC. A refused request gets only the code
//   and the result: "2" for an unknown code, "3" for a "21" with an unknown type or no amount,
//   "7" (wrong order of calls) for a charge while a flow runs or an end record waits and for
//   an end request without a finished transaction.
// - "20","1" status: "20","0", the status as two upper-case hex digits ("0A"), the sequence
//   text, the prompt. The sequence text is "S" and the step's place in the flow from 1 ("S1",
//   "S2", ...); it is empty while no flow runs. The prompt is empty except in status 10 of
//   CopyPrompt: "0,1,N,3,Wydrukować kopię?" (Min, Max, AllowedChar, AllowedSpec, Text).
// - "21","1",type,amount: "21","0"; types 1 (sale), 10 (reversal) and 6 (refund) start the
//   flow; "21","1","40" (terminal management server) is answered "21","0" and starts nothing.
// - "22","1" end: once the flow reached 6, or with the record setIdleStatus(6) left pending:
//   "22","0", the charge's type in decimal (1 for the pending record), the result in hex,
//   record line 0 "000123", the record items joined by ","; then the status returns to the
//   idle status.
// - "23","1",seq,text data input: "23","0". In status 10 of CopyPrompt the texts "\n" (OK,
//   print the copy) and "\e" (cancel, no copy) move the flow on to 6; other texts leave it.
// - "25","1" batch read: "25","0"; in status 13 it moves the flow on to its next step.
// - "26","1","1" information: "26","0", the information text.
#pragma once

#include "tests/peers/PeerLink.h"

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
    // replies walk through the flow's statuses, one step per status request (the first status
    // request after the charge reports the first step); status 10 waits for a data input and
    // status 13 for a batch read instead, and 6 stays until the end request. The end request
    // answers the flow's end record once the flow has reached status 6. The flow goes on
    // across connections: a driver that comes back finds the status where it was left.
    enum class Flow
    {
        Accepted,  // 1 card, 2 PIN, 4 server, 6 end; end result 0 "Zaakceptowano"
        Refused,   // 1 card, 4 server, 6 end; end result 1 "Odrzucona"
        CopyPrompt,// 1 card, 4 server, then 10 "Oczekiwanie na kopię" with a prompt until a data
                   // input "\n" or "\e" comes, then 6 end; end result 0
        Batch,     // 1 card, 13 twice (a batch read clears one each), then 6; end result 0
    };

    // Misbehaviour for the next frames that ask something: frames with a good LRC (EOT and a
    // frame with a bad LRC never count). Silent and Busy leave the request undone (no flow
    // starts or moves on); the others carry it out and spoil only its reply. ShortEnd only
    // counts on end requests that answer a record; other frames pass it by untouched. HangUp
    // and Flood leave the request undone too.
    enum class Fault
    {
        None,
        Silent,     // no reply at all
        Split,      // the reply in two writes, 100 ms apart, cut in the middle of the body
        BadLrc,     // the reply with its LRC byte flipped
        Late,       // the reply only after lateMs, written in one piece; the peer's thread
                    // sleeps meanwhile, the journal holds the request at once
        ShortEnd,   // an end reply whose record field holds only 10 items
        OnlyCode,   // a reply holding STX, the request code and ETX, LRC (no result field)
        Busy,       // result field "7" (wrong order of calls)
        HangUp,     // no reply: the connection is ended (TCP; on a pseudo-terminal nothing comes)
        Flood,      // STX, then FloodBytes without ETX in 64 KiB writes, or until the link fails
        Held,       // the reply only once release() is called, or after lateMs (as Late) at most
    };
    // The bytes a Flood sends after its STX.
    static constexpr qsizetype FloodBytes = 100 * 1024 * 1024;

    EServicePeer();
    ~EServicePeer();
    EServicePeer(const EServicePeer &) = delete;
    EServicePeer &operator=(const EServicePeer &) = delete;

    // Listens on 127.0.0.1 on a free port and serves one connection at a time (a new one
    // replaces the old, a frame half read is dropped); EOT from the driver closes the
    // connection. False when the socket cannot be set up or the peer already runs.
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
    // lFault for the next lTimes requests of code lCode ("21" a charge) only.
    void setFaultOn(const QString &lCode, Fault lFault, int lTimes = 1, int lLateMs = 0);
    // Waits up to lTimeout for a Held reply to be waiting; false when none came.
    bool waitUntilHolding(std::chrono::milliseconds lTimeout) const;
    // Lets a Held reply go (one held later goes at once).
    void release();
    // The status the terminal reports when no flow runs (default 0, ready). A test sets 6 to
    // play a transaction that finished while the driver was away: the next end request then
    // answers the pending record (type 1, result 0, the items as set, item 11 included) and
    // the status returns to 0. Other statuses stay until replaced (13 is not cleared by a
    // batch read, so a driver's loop on 13 meets a terminal that never lets go).
    void setIdleStatus(int32_t lStatus);
    // The items of the end record's field 5. A record that a flow ends carries the charge's
    // amount in item 11 (when there is an item 11); the pending record of setIdleStatus(6)
    // carries the items as set. The 32 default items, with the record line each lands on:
    //   0 "AUTH77" transaction code (1)      1 "T0001" terminal (2)
    //   2 "MID4455" merchant (3)             3 "************1234" masked card number (4)
    //   4 "2024-05-17" date (5)              5 "09:05:00" time (6)
    //   6 "VISA" card brand (7)              7 "P" card-entry mark (8)
    //   8 "KASA1" cash register (9)          9 "DOC42" sale document number (10)
    //  10 "I10" (11)                        11 "0" amount in hundredths (12)
    //  12 "A" verification mark (13)        13 "I13" (14)
    //  14 "TC0011223344" cryptogram (15)    15 "A0000000031010" application identifier (16)
    //  16-19 "I16".."I19" (no line)         20, 21 "I20", "I21" (17, 18)
    //  22, 23 "I22", "I23" (20, 21)         24 "PLN" currency (22)
    //  25-31 "I25".."I31" (23 to 29)
    void setRecordItems(const QStringList &lItems);
    // The amount in hundredths that the end records of the flows started from now on carry in
    // item 11 in place of the charge's own ("1000": a terminal that approved 10.00 whatever it
    // was asked); empty: the charge's own amount (the default).
    void setApprovedAmount(const QString &lHundredths);
    // The terminal information (field 2 of the "26" reply), default "eService TEST 1.0,SN123".
    void setInfo(const QString &lInfo);

    // Every frame received so far, in order.
    QList<Frame> journal() const;
    void clearJournal();
    // Waits up to lTimeout for the journal to hold lCount entries; false when it does not.
    bool waitForFrames(int lCount, std::chrono::milliseconds lTimeout) const;
    // How many sale, reversal and refund requests ("21" with type 1, 10, 6) came with a good
    // LRC since the peer was made, whatever their answer: the charges the terminal was asked
    // to make. clearJournal() leaves the count.
    int chargeRequests() const;

private:
    // A reply ready to go out, with the way it goes.
    struct Outgoing
    {
        QByteArray frame;      // empty: nothing goes out
        Fault fault = Fault::None;
        int lateMs = 0;
    };

    void onInput(const QByteArray &lBytes);
    void takeByte(char lByte);
    void takeEot();
    void serveFrame(const QByteArray &lRaw);
    void record(const Frame &lFrame);
    void send(const Outgoing &lOutgoing);
    void flood();

    // The terminal itself; all of these run under fMutex.
    Outgoing respond(const QStringList &lFields);
    Fault takeFault(const QString &lCode, bool lEndWithRecord);
    QStringList carryOut(const QStringList &lFields);
    QStringList status();
    QStringList charge(const QStringList &lFields);
    QStringList end();
    QStringList dataInput(const QStringList &lFields);
    QStringList batchRead();
    bool flowRuns() const;
    int32_t flowStatus() const;
    bool endReady() const;

    mutable std::mutex fMutex;
    mutable std::condition_variable fChanged;
    QList<Frame> fJournal;
    int fCharges = 0;
    Flow fFlow = Flow::Accepted;
    Fault fFault = Fault::None;
    int fFaultTimes = 0;
    int fLateMs = 0;
    bool fHolding = false;
    bool fReleased = false;
    QString fFaultCode;            // the faults count only on requests of this code; empty: all
    int32_t fIdleStatus = 0;
    bool fPendingRecord = false;   // setIdleStatus(6) left a record for the end request
    QList<int32_t> fSteps;         // the statuses of the running flow; empty when none runs
    qsizetype fStepAt = -1;        // the step reported now; -1 before the flow's first status request
    int32_t fChargeType = 0;       // the running flow's transaction type (1, 10 or 6)
    int32_t fEndResult = 0;        // the running flow's end result
    QString fAmount;               // the amount the running flow's end record approves, in hundredths
    QString fApprovedAmount;       // setApprovedAmount's; empty: fAmount
    QStringList fRecordItems;
    QString fInfo;

    // Owned by the link's thread while it runs; the link goes first when the peer ends.
    QByteArray fPending;           // the frame being read, from its STX; empty outside a frame
    PeerLink fLink;
};
