// TZulPaymentTerminalBase: the base of every payment-terminal protocol. It fixes the thirteen
// operations through which the front drives a terminal (each fails here until a protocol
// overrides it), the state a protocol keeps, and the links it talks over: the serial port
// and the TCP client.
#pragma once

#include "core/ZulLocked.h"
#include "devices/ZulCOMSettings.h"
#include "devices/ZulDriverClock.h"
#include "platform/ZulLinkSerial.h"
#include "platform/ZulLinkTcp.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class TObject;

// A transaction as the terminal's end-of-transaction reply gives it.
struct TZulCardTransaction
{
    int32_t TransactionType = 0;
    int32_t ResultCode = 999;  // 0 accepted
    QString ResultText = QStringLiteral("Nieznany");
    QStringList Record;        // the 50-line transaction record
};

// The status a terminal reported last: its code, text and extended text.
struct TZulTerminalStatus
{
    int32_t Code = 999;
    QString Text = QStringLiteral("Nieznany");
    QString Ext;
};

// What a protocol uses of the front that owns it. TZulPaymentTerminal implements it.
class ZulPaymentTerminalOwner
{
public:
    virtual ~ZulPaymentTerminalOwner() = default;

    // The serial settings the owner hands to each new protocol object.
    virtual const TCOMSettings &COMSettings() const = 0;
    // One line of the terminal log; nothing when no handler is set.
    virtual void LowLogs(TObject *Sender, const QString &S) = 0;
    // Lets the owner pump its messages while a protocol waits.
    virtual void ProcessMessages() = 0;
    // A transaction the terminal had finished before anyone asked for its end (met while
    // connecting): the owner records it, so a completed charge is never lost.
    virtual void TransactionFinished(const TZulCardTransaction &lTransaction) = 0;
};

class TZulPaymentTerminalBase
{
public:
    static constexpr int SerialTimeoutMs = 800;
    static constexpr int ConnectTimeoutMs = 3000;
    static constexpr int ReadTimeoutMs = 1000;

    // A protocol object for AOwner (not owned; may be null) named AProtocol, with a copy of
    // the owner's serial settings. The serial port is AOwnerSerial (not owned) or, when
    // null, one of its own.
    TZulPaymentTerminalBase(ZulPaymentTerminalOwner *AOwner, const QString &AProtocol,
                            ZulLinkSerial *AOwnerSerial = nullptr);
    virtual ~TZulPaymentTerminalBase();
    TZulPaymentTerminalBase(const TZulPaymentTerminalBase &) = delete;
    TZulPaymentTerminalBase &operator=(const TZulPaymentTerminalBase &) = delete;

    // ---- The 13 operations, in slot order ---------------------------------------------------
    // Each raises ZulError "Funkcja nie jest obsługiwana!:" and the operation's name here.

    [[nodiscard]] virtual bool Connect(const QString &lCOM, const QString &lIP, uint16_t lPort,
                                       bool lAutoDisconnect);                                       // 0
    [[nodiscard]] virtual bool Connected();                                                         // 1
    [[nodiscard]] virtual bool Disconnect();                                                        // 2
    // lDescExt may be null: then the prompt is not read.
    [[nodiscard]] virtual bool fncStatus(int32_t &lStatus, QString &lDesc, QString &lSeq,
                                         QStringList *lDescExt);                                    // 3
    [[nodiscard]] virtual bool fncBegin(double lPrice);                                             // 4
    [[nodiscard]] virtual bool fncReverseBegin(double lPrice);                                      // 5
    [[nodiscard]] virtual bool fncRefundBegin(double lPrice);                                       // 6
    // lTransaction may be null.
    [[nodiscard]] virtual bool fncEnd(int32_t &lTransactionType, int32_t &lStatus, QString &lDesc,
                                      QStringList *lTransaction);                                   // 7
    [[nodiscard]] virtual bool fncDataInput(const QString &lSeq, const QString &lText);             // 8
    [[nodiscard]] virtual bool fncConnectTMS();                                                     // 9
    [[nodiscard]] virtual bool fncBatchRead();                                                      // 10
    [[nodiscard]] virtual bool fncTermInfo(QString &lInfo);                                         // 11
    [[nodiscard]] virtual bool sendButton(const QString &lButton);                                  // 12

    // When the file exists, reads the serial keys of its section "Settings" into the
    // protocol's own settings (see TCOMSettings::Read).
    void LoadSettings(const QString &lFileName);

    // ---- Properties ----------------------------------------------------------------------
    // The status and transaction fields may be read from any thread.

    ZulPaymentTerminalOwner *Owner() const { return fOwner; }
    TCOMSettings &COMSettings() { return fCOMSettings; }
    QString COM() const { return fAddress.Get().COM; }
    QString IP() const { return fAddress.Get().IP; }
    uint16_t Port() const { return fAddress.Get().Port; }
    const QString &Protocol() const { return fProtocol; }
    int32_t LastErrorCode() const { return fLastError.Get().Code; }
    QString LastErrorStr() const { return fLastError.Get().Text; }
    int32_t LastStatusCode() const { return fLastStatus.Get().Code; }
    QString LastStatusStr() const { return fLastStatus.Get().Text; }
    QString LastStatusExt() const { return fLastStatus.Get().Ext; }
    // The three status fields as one status reply set them.
    TZulTerminalStatus LastStatus() const { return fLastStatus.Get(); }
    // The last transaction record, its lines joined by CR LF.
    QString LastTransaction() const { return fLastTransaction.Get(); }
    QString TerminalInfo() const { return fTerminalInfo.Get(); }
    ZulLinkSerial *Serial() const { return fSerial; }
    ZulLinkTcp *TCPClient() const { return fTCPClient.get(); }

    // The clock the protocol waits with; ZulDriverClock::system() at creation.
    const ZulDriverClock &Clock() const { return fClock; }
    void SetClock(ZulDriverClock value) { fClock = std::move(value); }

protected:
    [[noreturn]] static void NotSupported(const char *lOperation);

    // The link of the connection's kind: TCP when IP is set, otherwise the serial port.
    ILink *Link() const;
    void SetAddress(const QString &lCOM, const QString &lIP, uint16_t lPort) { fAddress.Set({lCOM, lIP, lPort}); }
    void SetLastError(int32_t lCode, const QString &lText) { fLastError.Set({lCode, lText}); }
    void SetStatus(int32_t lCode, const QString &lText, const QString &lExt) { fLastStatus.Set({lCode, lText, lExt}); }
    void SetLastTransaction(const QString &lText) { fLastTransaction.Set(lText); }
    void SetTerminalInfo(const QString &lText) { fTerminalInfo.Set(lText); }
    // One line of the terminal log through the owner.
    void Log(const QString &S) const;
    // Pumps the owner's messages.
    void Pump() const;
    // Waits lMs on the clock, pumping the owner's messages first.
    void PumpAndSleep(int32_t lMs) const;

    ZulPaymentTerminalOwner *fOwner;
    TCOMSettings fCOMSettings;
    ZulLinkSerial *fSerial;
    std::unique_ptr<ZulLinkSerial> fOwnSerial;
    std::unique_ptr<ZulLinkTcp> fTCPClient;

private:
    // Where the terminal is reached, as the last Connect set it.
    struct TAddress
    {
        QString COM;
        QString IP;
        uint16_t Port = 0;
    };
    struct TLastError
    {
        int32_t Code = 0;
        QString Text;
    };

    QString fProtocol;
    ZulDriverClock fClock;

    TZulLocked<TAddress> fAddress;
    TZulLocked<TLastError> fLastError;
    TZulLocked<TZulTerminalStatus> fLastStatus;
    TZulLocked<QString> fLastTransaction;
    TZulLocked<QString> fTerminalInfo;
};
