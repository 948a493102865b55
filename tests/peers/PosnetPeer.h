// PosnetPeer: a Posnet printer for tests. It answers frames over a loopback TCP socket or a
// pseudo-terminal from a thread of its own, with framing, checksum and code page of its own,
// so a mistake in the driver's frame code cannot be repeated here and cancel itself out.
#pragma once

#include "tests/peers/PeerLink.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class PosnetPeer
{
public:
    // How the peer answers a command. Whatever the rule, a frame with an empty field (two
    // TABs in a row) is refused with code 6, as the device refuses it.
    enum class Answer
    {
        Normal,     // the command's reply fields, or the bare echo that acknowledges it
        Error,      // "ERR", TAB, "?" and Rule::errorCode
        Silent,     // nothing
        Short,      // the first 6 bytes of the reply and ETX: 7 bytes in all
        Truncated,  // the reply without its closing ETX
        NoChecksum, // STX, body, ETX: the "#" and digits left out
        Split,      // the reply in Rule::pieces writes, 20 ms apart
        Close,      // no reply; the connection is closed (a TCP peer then accepts the next one)
        CloseMidReply, // the first half of the reply, then the connection is closed
        Flood,      // PeerLink::FloodBytes that make no frame, in place of the reply
    };

    struct Rule
    {
        Answer answer = Answer::Normal;
        int32_t errorCode = 0; // for Answer::Error
        int pieces = 2;        // for Answer::Split
        int times = 0;         // how many frames of the command it applies to; 0: until replaced
        QByteArray prefix;     // raw bytes written before the answer (line noise, a stray frame)
        QByteArray suffix;     // raw bytes written 20 ms after the answer (a late reply)
    };

    PosnetPeer();
    ~PosnetPeer();
    PosnetPeer(const PosnetPeer &) = delete;
    PosnetPeer &operator=(const PosnetPeer &) = delete;

    // Listens on 127.0.0.1 on a free port and serves one connection at a time (a new one
    // replaces the old). False when the socket cannot be set up or the peer already runs.
    [[nodiscard]] bool startTcp();
    uint16_t port() const { return fLink.port(); }

    // Opens a pseudo-terminal in raw mode; a driver opens devicePath(). False when no
    // pseudo-terminal can be had or the peer already runs.
    [[nodiscard]] bool startPty();
    QString devicePath() const { return fLink.devicePath(); }

    // Stops the thread and closes everything; also run by the destructor.
    void stop();

    // The fields a command is answered with, in order, each tag and value together
    // ("nmPosnet Thermal"). Commands without fields are acknowledged by their bare echo.
    void setReply(const QString &lMnemonic, const QStringList &lFields);
    // How the following frames of a command are answered.
    void setRule(const QString &lMnemonic, const Rule &lRule);
    // Counts the receipts the printer closes, from lCount on: every "trend" that reaches it and
    // is not refused (Answer::Error) raises the count, whether its answer comes or not; "scnt"
    // then answers the count as its field "hn", beside the fields set for it.
    void countReceipts(int32_t lCount);
    int32_t receipts() const;

    // Every frame received, in order: as its body text (mnemonic, TAB, fields, each ended by
    // TAB, decoded from Windows-1250), and as the bytes that came.
    QStringList journal() const;
    QList<QByteArray> rawJournal() const;
    void clearJournal();
    // Called on the peer's thread with each frame's mnemonic before the frame is answered,
    // while the driver waits for the answer.
    void setOnFrame(std::function<void(const QString &lMnemonic)> lOnFrame);
    // Waits until the journal holds at least lCount frames; false when the time runs out.
    [[nodiscard]] bool waitForFrames(qsizetype lCount, std::chrono::milliseconds lTimeout) const;
    // Waits until the first lCount frames of the journal are answered, late bytes included.
    [[nodiscard]] bool waitForAnswers(qsizetype lCount, std::chrono::milliseconds lTimeout) const;
    // Waits until the bytes written wait unread at the driver's side (PeerLink::unreadAtDriver).
    [[nodiscard]] bool waitForDelivery(std::chrono::milliseconds lTimeout) const;
    // Whether a Flood answer is being written (PeerLink::flooding).
    bool flooding() const { return fLink.flooding(); }

private:
    void readInput(const QByteArray &lBytes);
    void handleFrame(const QByteArray &lFrame);
    void answer(const QString &lMnemonic, const QString &lBody);
    Rule takeRule(const QString &lMnemonic);
    void remember(const QString &lMnemonic, const QStringList &lFields);
    void send(const QByteArray &lBytes);

    mutable std::mutex fMutex;
    mutable std::condition_variable fJournalGrew;
    QHash<QString, QStringList> fReplies;
    QHash<QString, Rule> fRules;
    int32_t fReceipts = -1;  // countReceipts; -1: not counted
    QStringList fJournal;
    qsizetype fAnswered = 0; // frames of the journal whose answer is written
    std::function<void(const QString &)> fOnFrame;
    QList<QByteArray> fRawJournal;

    // Owned by the link's thread while it runs; the link goes first when the peer ends.
    QByteArray fInput;
    PeerLink fLink;
};
