// TZulPaymentTerminalEService: the eService card-payment terminal protocol over a serial line
// or TCP. One request frame out, its one reply in, checked whole; the status, end and
// information replies decoded; a status poll after 30 idle seconds.
#pragma once

#include "core/ZulLocked.h"
#include "devices/terminal/ZulEServiceTexts.h"
#include "devices/ZulLinkBusy.h"
#include "devices/terminal/ZulPaymentTerminalBase.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>

class ZulMainThreadTimer;

// Every exchange holds the link, whichever thread asks: a second sender waits at most
// BusyWaitMs on the clock and then fails with BusyCode; the idle poll only takes a free
// link. Before a request the input is drained, so a reply that came after its wait never
// answers the next one. A reply is read up to ETX and its LRC however the stream splits it,
// within TcpReplyMs on TCP or the serial bound; a frame that is not a reply to this request
// (the tail of an earlier reply, or another request's reply) is passed over, and an exchange
// that takes in more than MaxReplyBytes without its reply fails with TooLongCode. The terminal
// operations raise ZulError with the error text of the code (ZulEServiceTexts::ErrorText).
class TZulPaymentTerminalEService : public TZulPaymentTerminalBase
{
public:
    // Codes the protocol sets itself.
    static constexpr int32_t ConnectErrorCode = 1;   // the link or the terminal failed at Connect
    static constexpr int32_t LinkErrorCode = 998;    // the link failed during an exchange
    static constexpr int32_t BusyCode = 9980;        // another exchange held the link too long
    static constexpr int32_t BadLrcCode = 9981;      // the reply's LRC does not match
    static constexpr int32_t OtherReplyCode = 9982;  // only replies to another request came
    static constexpr int32_t NoResultCode = 9983;    // the reply holds the request code only
    static constexpr int32_t ShortReplyCode = 9984;  // fewer fields than the reply's kind needs
    static constexpr int32_t ControlByteCode = 9985; // a text to send holds STX, ETX, EOT or FS
    static constexpr int32_t NotNumericCode = 9986;  // a result field that is no number
    static constexpr int32_t TooLongCode = 9987;     // more than MaxReplyBytes came without a reply
    static constexpr int32_t NoReplyCode = 9988;     // no whole reply in time

    static constexpr int64_t BusyWaitMs = 1000;
    // The bytes one exchange takes in at most: a reply with a full transaction record is a
    // few hundred bytes.
    static constexpr int MaxReplyBytes = 64 * 1024;
    static constexpr int64_t TcpReplyMs = 5000;
    // Serial: 1000 ms for the first bytes, then 500 rounds of 150 ms and 10 ms.
    static constexpr int64_t SerialReplyMs = 1000 + 500 * 160;
    static constexpr int PollTicks = 30;
    // How often Connect fetches data while the terminal reports status 13.
    static constexpr int MaxBatchRounds = 10;

    TZulPaymentTerminalEService(ZulPaymentTerminalOwner *AOwner, const QString &AProtocol,
                                ZulLinkSerial *AOwnerSerial = nullptr);
    // Stops the poll timer and disconnects.
    ~TZulPaymentTerminalEService() override;

    // Opens the link (TCP when lIP is set, else the serial port lCOM in up to three tries)
    // and checks the terminal: status, the end of a transaction it finished meanwhile (handed
    // to the owner's TransactionFinished), data fetches while it reports status 13 (at most
    // MaxBatchRounds), then its information. True at once when connected and not
    // lAutoDisconnect. False with LastErrorCode 1 and the link's message, "Urządzenie nie
    // odpowiedziało prawidłowo!" or "Urządzenie nie odpowiedziało prawidłowo // termInfo!";
    // never raises.
    bool Connect(const QString &lCOM, const QString &lIP, uint16_t lPort, bool lAutoDisconnect) override;
    bool Connected() override;
    // Why the last Connect found the terminal not answering as it should: the error text of
    // the request that failed ("... Kod:9987"); empty when LastErrorStr says it all.
    QString ConnectCause() const { return fConnectCause.Get(); }
    // Sends EOT on TCP and closes the link; true. When another exchange holds the link past
    // BusyWaitMs the link is closed under it, which ends that exchange as a link error.
    bool Disconnect() override;
    bool fncStatus(int32_t &lStatus, QString &lDesc, QString &lSeq, QStringList *lDescExt) override;
    bool fncBegin(double lPrice) override;
    bool fncReverseBegin(double lPrice) override;
    bool fncRefundBegin(double lPrice) override;
    // An end record with fewer items than the layout lists is padded with empty lines.
    bool fncEnd(int32_t &lTransactionType, int32_t &lStatus, QString &lDesc, QStringList *lTransaction) override;
    // lSeq "#last" (any case) stands for the last sequence a status reply gave.
    bool fncDataInput(const QString &lSeq, const QString &lText) override;
    bool fncConnectTMS() override;
    bool fncBatchRead() override;
    bool fncTermInfo(QString &lInfo) override;
    // " ok ", "cancel", "back" (trimmed, any case) send "\n", "\e", "\b" as data input to
    // the last sequence; any other button sends nothing and answers false.
    bool sendButton(const QString &lButton) override;

    // One tick of the 1 s poll timer: while connected, counts idle seconds and at PollTicks
    // asks the status, when the link is free. Every request sets the count back to 0.
    void PollTick();

    // The 50-line transaction record of an end reply's fields 4 and 5 (items of field 5
    // split at ","; missing items read as empty).
    static QStringList TransactionRecord(const QString &lNumber, const QString &lItems);

private:
    // The outcome of one request: 0 with the reply's fields, or the error code.
    struct Outcome
    {
        int32_t code = 0;
        QStringList fields;
        QString text;  // the error text when it is not the code's own (a link's message)
    };
    struct Status
    {
        TZulEServiceCoded coded;
        QString seq;
    };

    Outcome request(const QStringList &lBody, int lMinFields, TZulLinkBusy::Mode lMode = TZulLinkBusy::Mode::Wait);
    Outcome exchange(ILink &lLink, const QByteArray &lFrame, const QString &lCode);
    static Outcome judge(Outcome lReply, int lMinFields);
    // Records a failed outcome as LastErrorCode and LastErrorStr.
    Outcome fail(Outcome lOutcome);
    void drainSerial(ILink &lLink);
    // Raises the error text of a failed outcome.
    static void raiseIfFailed(const Outcome &lOutcome);

    Outcome requestStatus(Status &lStatus, QStringList *lDescExt,
                          TZulLinkBusy::Mode lMode = TZulLinkBusy::Mode::Wait);
    void readPrompt(const QString &lPrompt, QStringList &lDescExt, QString &lExt) const;
    Outcome requestEnd(TZulCardTransaction &lTransaction);
    Outcome requestInfo(QString &lInfo);
    Outcome requestDataInput(const QString &lSeq, const QString &lText);

    bool openLink(const QString &lCOM, const QString &lIP, uint16_t lPort);
    bool openTcp(const QString &lIP, uint16_t lPort);
    bool openSerial(const QString &lCOM);
    bool checkTerminal();
    void fetchWhileStatus13(Status &lStatus, bool lAtLeastOnce);
    bool connectFailed(const QString &lText);
    // connectFailed with the error text the failed request left as the cause.
    bool terminalFailed(const QString &lText);
    void closeLink(bool lSendEot);
    QString lastSeq() const { return fLastSeq.Get(); }

    TZulLinkBusy fBusy;
    std::atomic<int> fPollCount{0};
    TZulLocked<QString> fLastSeq;
    TZulLocked<QString> fConnectCause;
    std::unique_ptr<ZulMainThreadTimer> fTimer;
};
