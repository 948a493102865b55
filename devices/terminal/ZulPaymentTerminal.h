// TZulPaymentTerminal: the object through which the service drives one configured card
// payment terminal. It makes the protocol object of the configured protocol, runs every
// operation so that an error becomes a false result, LastErrorStr and one main-log line,
// drops an idle connection when asked to, hands on a transaction the terminal finished while
// nobody asked, and prints the card slip of a transaction on a fiscal printer.
#pragma once

#include "core/ZulClasses.h"
#include "core/ZulLocked.h"
#include "devices/ZulCOMSettings.h"
#include "devices/fiscal/front/ZulFiscalPrinterBase.h"
#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"
#include "devices/terminal/ZulPaymentTerminalBase.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class TIniFile;
class TZulFiscalPrinter;
class ZulMainThreadTimer;

// A transaction the terminal had finished when the front connected: the record, its type,
// result code and text. The service stores it.
using TTransactionEvent = std::function<void(TObject *Sender, const TZulCardTransaction &lTransaction)>;

class TZulPaymentTerminal : public TObject, private TZulFiscalPrinterUtils, public ZulPaymentTerminalOwner
{
public:
    static constexpr int IdleTimerMs = 1000;
    // Idle ticks after which a connection made with lAutoDisconnect is dropped.
    static constexpr int IdleTicks = 20;

    // A front without a protocol object. Sets the process-wide decimal separator to "." and
    // starts the idle timer on the main thread.
    TZulPaymentTerminal();
    // Stops the timer, then disconnects and frees the protocol object.
    ~TZulPaymentTerminal() override;
    TZulPaymentTerminal(const TZulPaymentTerminal &) = delete;
    TZulPaymentTerminal &operator=(const TZulPaymentTerminal &) = delete;

    // ---- Class functions ---------------------------------------------------------------
    using TZulFiscalPrinterUtils::B2H;
    using TZulFiscalPrinterUtils::BoolToInt;
    using TZulFiscalPrinterUtils::BoolToStrD;
    using TZulFiscalPrinterUtils::CorrectD2D;
    using TZulFiscalPrinterUtils::CorrectD2S;
    using TZulFiscalPrinterUtils::CurrToStrD;
    using TZulFiscalPrinterUtils::ExplodeStr;
    using TZulFiscalPrinterUtils::FloatToStrD;
    using TZulFiscalPrinterUtils::RoundCorrect;
    using TZulFiscalPrinterUtils::StrToBoolD;
    using TZulFiscalPrinterUtils::StrToFloatD;
    using TZulFiscalPrinterUtils::StrToIntD;
    using TZulFiscalPrinterUtils::W2H;
    // An empty entry, then the serial ports present.
    static QStringList getComListArray();
    // Those entries joined by "|" (so the text begins with "|").
    static QString getComList();
    // The supported protocol names: "eService MCX".
    static QStringList getProtocolsArray();
    static QString getProtocols();
    // The protocol names, one a line.
    static QString getSupportedProtocols();
    // Line breaks as "|": each CR, LF and character 0 becomes a marker, adjacent pairs of
    // markers one, and each marker "|" ("a\r\nb\nc" gives "a|b|c").
    static QString EncodeString(const QString &S);
    // "Brak połączenia z terminalem!": the terminal is not connected.
    static QString NoLinkText();

    // ---- Plumbing ------------------------------------------------------------------------
    // "Terminal: " + S + " - SUCCESS" when R, else " - FAIL " + LastErrorStr, to Log.
    void Logs(const QString &S, bool R);
    void LowLogs(TObject *Sender, const QString &S) override;
    // ProcEvent when set; otherwise pending events on the main thread, nothing elsewhere.
    void ProcessMessages() override;
    // WaitEvent when set; otherwise the main thread's events, waiting for the next one when
    // none is pending. Main thread.
    void WaitForEvents();
    // As TZulFiscalPrinter::Wait: waits ATimeOut milliseconds, over at once when the program's
    // end is asked for; on the main thread serves events as they come (through WaitEvent when
    // set), elsewhere pumps ProcEvent every 100 ms.
    void Wait(int32_t ATimeOut);
    // Logs the transaction to the main and the terminal log and hands it to the
    // TransactionEvent.
    void TransactionFinished(const TZulCardTransaction &lTransaction) override;
    // Section "TerminalSettings" of lFileName; false when the file does not exist.
    bool LoadSettings(const QString &lFileName);
    // The serial keys and "PrintTransaction" (on when missing, on exactly when it reads 1)
    // of lSection; false when lINI is null or lSection empty.
    bool LoadSettings(const TIniFile *lINI, const QString &lSection);

    // ---- Connection ----------------------------------------------------------------------
    // Makes the protocol object of lProtocol ("eService" or "eService MCX", trimmed, any
    // case) and connects it over TCP to lIP:lIPPort when lIP is set, else over the serial
    // port lCom. True when then connected. False with LastErrorStr: a Connect already running
    // ("Trwa już próba nawiązania połączenia!"), a payment running on the connected link
    // ("Trwa przetwarzanie płatności!"), an unknown protocol ("Wybrany protokół nie
    // jest obsługiwany!"), or the protocol's connect error (the object then freed).
    bool Connect(const QString &lProtocol, const QString &lCom, const QString &lIP, int32_t lIPPort,
                 bool lAutoDisconnect);
    // True when Connected; otherwise Connect with the last arguments.
    bool AutoConnect();

    // ---- Guarded operations ----------------------------------------------------------------
    // Each answers the protocol's result, or false with LastErrorStr set: without a protocol
    // object "Protokół nie jest obsługiwany!" (Disconnect: NoLinkText), otherwise the
    // protocol's error. Each but Connected writes one main-log line; each raises LastErrorStr
    // when RaiseError is set.
    // The terminal operations restart the idle count. Called on the main thread, each but
    // Connected (and Connect too) talks to the terminal from a thread of its own while the main
    // thread serves its events as they come (WaitForEvents), so the program's events never
    // wait for the terminal; the caller gets the answer when the exchange is over.

    bool Connected();
    // Disconnects and frees the protocol object; NoLinkText when there is none or it is not
    // connected (the object is kept then); "Trwa przetwarzanie płatności!" while a
    // payment runs (see PaymentRunning), so that nobody frees the link under a charge.
    bool Disconnect();
    bool fncStatus(int32_t &lStatus, QString &lDesc, QString &lSeq, QStringList *lDescExt);
    // Once one of the three requests that start a payment is sent, whatever its answer, a
    // payment runs until its end is read (fncEnd, but for the record read while the terminal
    // waits for the signature) or a status request finds the terminal ready (status 0).
    bool fncBegin(double lPrice);
    bool fncReverseBegin(double lPrice);
    bool fncRefundBegin(double lPrice);
    bool fncEnd(int32_t &lTransactionType, int32_t &lStatus, QString &lDesc, QStringList *lTransaction);
    bool fncDataInput(const QString &lSeq, const QString &lText);
    bool fncConnectTMS();
    bool fncBatchRead();
    bool fncTermInfo(QString &lInfo);
    bool sendButton(const QString &lButton);

    // ---- Card slip -------------------------------------------------------------------------
    // The texts of the card slip of the 50-line record lTransaction (missing lines read as
    // empty) for a transaction with result lastTerminalStatus (0 accepted).
    static TCardTransactionTexts SlipTexts(int32_t lTransactionType, int32_t lPrintType, int32_t lastTerminalStatus,
                                           const QStringList &lTransaction);
    // Prints that slip through lPrinter's CardTransactionPrint; the result is not checked.
    // lPrintType: 2 while the terminal waits for the signature, 0 at the end, 1 the copy.
    void PrintTransactionData(int32_t lTransactionType, int32_t lPrintType, int32_t lastTerminalStatus,
                              const QStringList &lTransaction, TZulFiscalPrinter &lPrinter);

    // ---- Idle drop -------------------------------------------------------------------------
    // One tick of the idle timer, run by it every second on the main thread: while the last
    // Connect had lAutoDisconnect, no operation runs and the terminal is connected, counts,
    // and at IdleTicks disconnects and starts the count again.
    void IdleTick();

    // ---- Errors and properties -------------------------------------------------------------
    QString LastErrorStr() const;
    // 0 without an error text, else 250.
    int32_t LastErrorCode() const;
    bool isLastError() const { return !LastErrorStr().isEmpty(); }
    // A payment begun through this front has not ended. Any thread.
    bool PaymentRunning() const { return fPaymentRunning; }
    bool RaiseError() const { return fRaiseError; }
    void setRaiseError(bool value) { fRaiseError = value; }

    // The protocol object; null without one. Valid until the next Connect or Disconnect.
    TZulPaymentTerminalBase *Terminal() const;
    // Over the protocol object; "Nieznany", 0 or -1 without one.
    QString COM() const;
    QString IP() const;
    QString Protocol() const;
    uint16_t Port() const;
    int32_t lastStatusCode() const;
    QString lastStatusStr() const;
    QString lastStatusExt() const;
    // The three status fields of one status reply together; code -1, "Nieznany" without one.
    TZulTerminalStatus lastStatus() const;
    QString lastTransaction() const;

    const TCOMSettings &COMSettings() const override { return fCOMSettings; }
    TCOMSettings &COMSettings() { return fCOMSettings; }
    // The arguments of the last Connect, which AutoConnect uses again. Any thread; the port
    // and protocol may be replaced for the next connection.
    QString lastProtocol() const { return fLastProtocol.Get(); }
    QString lastCom() const { return fLastCom.Get(); }
    QString lastIP() const { return fLastIP.Get(); }
    uint16_t lastIPPort() const { return fLastIPPort.Get(); }
    void setLastProtocol(const QString &value) { fLastProtocol.Set(value); }
    void setLastCom(const QString &value) { fLastCom.Set(value); }
    QString lastLogStr() const { return fLastLogStr.Get(); }
    void setLastLogStr(const QString &value) { fLastLogStr.Set(value); }
    bool PrintTransaction() const { return fPrintTransaction; }
    void setPrintTransaction(bool value) { fPrintTransaction = value; }
    bool Blocking() const { return fBlocking; }
    void setBlocking(bool value) { fBlocking = value; }
    void setLog(TLogEvent value) { fLog = std::move(value); }
    void setLowLog(TLogEvent value) { fLowLog = std::move(value); }
    void setProcEvent(std::function<void()> value) { fProcEvent = std::move(value); }
    // Serves the main thread's events, waiting for the next one when none is pending.
    void setWaitEvent(std::function<void()> value) { fWaitEvent = std::move(value); }
    void setTransactionEvent(TTransactionEvent value) { fTransactionEvent = std::move(value); }
    // The clock each new protocol object waits with; the system's by default. For tests.
    void setClock(ZulDriverClock value) { fClock = std::move(value); }

private:
    using TerminalPtr = std::shared_ptr<TZulPaymentTerminalBase>;
    enum class Kind
    {
        Look,     // no exchange: runs on the caller's thread
        Link,     // ends the link; leaves the idle count alone
        Terminal,
    };

    template <class Call>
    bool guarded(Kind lKind, const char *lName, Call &&call);
    // Runs lWork; on the main thread on a thread of its own while this one serves events.
    // What lWork throws is thrown here.
    void offMainThread(const std::function<void()> &lWork);
    template <class Call>
    bool beginPayment(Call &&call);
    TerminalPtr terminal() const;
    void setTerminal(TerminalPtr lTerminal);
    void setLastError(const QString &lText);
    void raiseIfError();
    bool failConnect(const QString &lText);
    // lCause: why a terminal that did not answer as it should failed the connection.
    bool connectProtocol(const QString &lProtocol, const QString &lCom, const QString &lIP, int32_t lIPPort,
                         bool lAutoDisconnect, QString &lCause);
    QString linkText(const QString &lCom, const QString &lIP, int32_t lIPPort) const;

    std::unique_ptr<ZulMainThreadTimer> fTimer;
    TZulLocked<TerminalPtr> fTerminal;
    TZulLocked<QString> fLastErrorStr;
    TZulLocked<QString> fLastLogStr;  // the dialog's line
    TCOMSettings fCOMSettings;
    TZulLocked<QString> fLastProtocol;
    TZulLocked<QString> fLastCom;
    TZulLocked<QString> fLastIP;
    TZulLocked<uint16_t> fLastIPPort;
    std::atomic<bool> fLastAutoDisconnect{false};
    bool fPrintTransaction = false;
    bool fBlocking = false;
    bool fRaiseError = false;
    std::atomic<bool> fConnecting{false};
    std::atomic<int> fRunning{0};  // operations running now
    std::atomic<int> fIdleCount{0};
    std::atomic<bool> fPaymentRunning{false};
    TLogEvent fLog;
    TLogEvent fLowLog;
    std::function<void()> fProcEvent;
    std::function<void()> fWaitEvent;
    TTransactionEvent fTransactionEvent;
    ZulDriverClock fClock = ZulDriverClock::system();
};
