// ThermalPeer: a Thermal-protocol fiscal printer for tests. It reads frames (ESC "P", body,
// an optional two-digit checksum, ESC "\") and the one-byte queries ENQ, DLE, BEL and CAN over
// a loopback TCP socket or a pseudo-terminal from a thread of its own, with a frame reader, a
// checksum and Mazovia and Windows-1250 tables of its own, so a mistake in the driver's frame
// code cannot be repeated here and cancel itself out. It keeps the state a printer keeps (the
// open transaction, whether the last command was accepted and its error number, the document
// numbers) and a journal of everything received.
#pragma once

#include "tests/peers/PeerLink.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class ThermalPeer
{
public:
    enum class CodePage
    {
        Mazovia,
        Windows1250,
    };

    enum class Transaction
    {
        None,
        Receipt,
        Invoice,
    };

    // How the peer answers the following frames with a given command, or the single bytes.
    enum class Answer
    {
        Normal,  // as a printer answers: a query its reply frame, a command nothing
        Refuse,  // the command is not done: no reply, the CMD bit clear, "#n" answers Rule::errorCode
        Silent,  // the frame is not done and nothing is answered (ENQ/DLE: no status byte)
        Split,   // the reply in Rule::pieces writes, 20 ms apart
        Cut,     // the reply without its closing ESC "\"
        Flood,   // PeerLink::FloodBytes that make no frame, in place of the reply (after a
                 // command, which has none)
        DoneThenClose, // the frame is done, then the connection is closed before anything is
                       // answered (a TCP peer then accepts the next one)
    };

    struct Rule
    {
        Answer answer = Answer::Normal;
        int32_t errorCode = 4;  // for Answer::Refuse ("Błąd danych")
        int pieces = 3;         // for Answer::Split
        int times = 0;          // how many frames it applies to; 0: until replaced
    };

    // One entry of the journal: a frame, or a single byte outside a frame.
    struct Frame
    {
        QString text;           // the body decoded in the code page, checksum removed; or "ENQ", "DLE", "BEL", "CAN"
        QString command;        // the command with its sign ("#v", "$h"); empty for a single byte or a frame without one
        QString parameters;     // the body before the command ("1;0;0;0;0"), decoded like text
        QString fields;         // the body after the command, decoded like text
        QByteArray raw;         // the bytes that came, ESC "P" to ESC "\" included; the single byte
        bool checksummed = false; // the last two body bytes were its checksum
    };

    ThermalPeer();
    ~ThermalPeer();
    ThermalPeer(const ThermalPeer &) = delete;
    ThermalPeer &operator=(const ThermalPeer &) = delete;

    // Listens on 127.0.0.1 on a free port and serves one connection at a time (a new one
    // replaces the old). False when the socket cannot be set up or the peer already runs.
    [[nodiscard]] bool startTcp();
    uint16_t port() const;
    // Opens a pseudo-terminal in raw mode; a driver opens devicePath().
    [[nodiscard]] bool startPty();
    QString devicePath() const;
    // Stops the thread and closes everything; also run by the destructor.
    void stop();

    // The checksum of a body: 0xFF XOR every byte, as two upper-case hex digits. A frame whose
    // body ends in its checksum counts as checksummed; any other frame is read as it is.
    static QByteArray checksum(const QByteArray &lBody);

    // ---- What the printer reports ------------------------------------------------------
    // Status bytes. ENQ: 0x60 | TRF (bit 0) | PAR (bit 1) | CMD (bit 2) | FSK (bit 3); a fiscal
    // printer sets both TRF and FSK, PAR follows the open transaction and CMD whether the last
    // command was accepted (set at start). DLE: 0x70 | ERR (bit 0) | PEAKK (bit 1, no paper) |
    // ONL (bit 2). Until set: fiscal, online, paper, no device error: ENQ 0x6D, DLE 0x74.
    void setFiscal(bool lFiscal);
    void setNoPaper(bool lNoPaper);
    void setDeviceError(bool lDeviceError);
    void setOnline(bool lOnline);
    // A printer that is off: ENQ and DLE get no status byte (frames are still answered).
    void setStatusSilent(bool lSilent);
    uint8_t enqByte() const;
    uint8_t dleByte() const;

    // The frames' code page, both ways (Mazovia until set). Only the Polish letters are in the
    // tables; other bytes from 0x80 up read as the Latin-1 character of the same number.
    void setCodePage(CodePage lCodePage);

    // Replies (their data after "#X"; the reply frame is ESC "P" + the query's parameters, "1"
    // when it has none, + "#X" + data + ESC "\", no checksum). Until set:
    //  "#v":  "THERMAL HD/2.01" (name "/" version);
    //  "1#c": the clock 17 May 2024 09:05:00 as "24;5;17;9;5;0" (year minus 2000, no leading
    //         zeros); "$c" with YY;MM;DD;hh;mm;ss sets it;
    //  "#u":  the header lines "Sklep Żółw", "ul. Łąkowa 5, Gdańsk" joined by CR; "0$f" with
    //         lines split by LF (ended by the byte 0xFF) sets them;
    //  "23#s" and "#s" with other parameters than 50: the status reply "0;0;0;0;0;0;0;0;0/" + the
    //         rates "23.00/8.00/5.00/0.00/100/101/101" + "/" + receipt count + "/" + seven totals
    //         "0.00" + "/" + cash + "/" + serial "ABC12345678" (18 pieces), unless setStatusReply;
    //  "50#s": last document number + "/";
    //  "$g":  item state + "/" (1 until set: not locked);
    //  "#n":  the error number of the last command (0 after an accepted one); "#n" itself
    //         changes neither that number nor the CMD bit.
    void setVersion(const QString &lNameSlashVersion);
    void setClock(const QDateTime &lNow);
    QDateTime clock() const;
    void setHeader(const QStringList &lLines);
    QStringList header() const;
    void setRates(const QStringList &lRatesAtoG);       // the seven rate pieces of the status reply
    void setCash(const QString &lCash);                 // "0.00" until set
    void setSerial(const QString &lSerial);
    void setStatusReply(const QString &lData);          // the whole "#s" data; empty: built from the state
    void setItemState(int32_t lState);
    // Document numbers (until set: last document 41, receipt count 12): a receipt or invoice
    // closed raises the last document number; a receipt closed raises the receipt count too.
    void setNumbers(int32_t lLastDocument, int32_t lReceiptCount);
    int32_t lastDocument() const;
    int32_t receiptCount() const;

    // The transaction: "$h" opens a receipt (first parameter 0) or an invoice (first parameter
    // 1); "$e" with first parameter 1, "$x" and "$y" close it; "$e" with first parameter 0
    // cancels it. Refusals (the command then changes nothing): 95 for "$h" while one is open;
    // 21 for "$l", "$e", "$x" or "$y" without one; 1022 for a frame without a command.
    void setTransaction(Transaction lTransaction);
    Transaction transaction() const;

    // A rule on the frames of a command: the key is the command with its parameters ("50#s")
    // or the command alone ("#s", "$h"), the longer one winning; "ENQ", "DLE", "BEL", "CAN" for
    // the single bytes (of which only Silent applies, to ENQ and DLE). Refuse and Silent leave
    // the command undone; Split, Cut and Flood do it and spoil its reply; DoneThenClose does it
    // and cuts the link.
    void setRule(const QString &lCommand, const Rule &lRule);

    // ---- What the printer received -----------------------------------------------------
    QList<Frame> frames() const;
    // The texts of frames(): bodies and "ENQ"/"DLE"/"BEL"/"CAN".
    QStringList journal() const;
    void clearJournal();
    // Waits until the journal holds at least lCount entries; false when the time runs out.
    [[nodiscard]] bool waitForFrames(qsizetype lCount, std::chrono::milliseconds lTimeout) const;
    // Called on the peer's thread with each entry before it is answered.
    void setOnFrame(std::function<void(const Frame &lFrame)> lOnFrame);
    // Whether a Flood answer is being written (PeerLink::flooding).
    bool flooding() const { return fLink.flooding(); }

private:
    void readInput(const QByteArray &lBytes);
    void handleByte(char lByte);
    void handleFrame(const QByteArray &lRaw, const QByteArray &lBody);
    void handleSingleByte(char lByte);
    void record(const Frame &lFrame);
    Rule takeRule(const QString &lCommand, const QString &lParameters);
    void answerFrame(const Frame &lFrame, const Rule &lRule);
    int32_t carryOut(const Frame &lFrame);
    int32_t transactionCommand(const Frame &lFrame);
    QString replyData(const Frame &lFrame) const;
    QString statusReply() const;
    uint8_t enqByteLocked() const;
    uint8_t dleByteLocked() const;
    void reply(const QByteArray &lFrame, const Rule &lRule);
    QString decodeText(const QByteArray &lBytes) const;
    QByteArray encodeText(const QString &lText) const;

    mutable std::mutex fMutex;
    mutable std::condition_variable fJournalGrew;
    bool fFiscal = true;
    bool fNoPaper = false;
    bool fDeviceError = false;
    bool fOnline = true;
    bool fStatusSilent = false;
    bool fLastAccepted = true;
    int32_t fLastError = 0;
    CodePage fCodePage = CodePage::Mazovia;
    QString fVersion;
    QDateTime fClock;
    QStringList fHeader;
    QStringList fRates;
    QString fCash;
    QString fSerial;
    QString fStatusReply;
    int32_t fItemState = 1;
    int32_t fLastDocument = 41;
    int32_t fReceiptCount = 12;
    Transaction fTransaction = Transaction::None;
    QHash<QString, Rule> fRules;
    QList<Frame> fJournal;
    std::function<void(const Frame &)> fOnFrame;

    // Owned by the link's thread while it runs; the link goes first when the peer ends.
    QByteArray fInput;          // the frame being read, from its ESC "P"; empty outside a frame
    bool fAfterEsc = false;     // outside a frame: an ESC came and "P" may follow
    PeerLink fLink;
};
