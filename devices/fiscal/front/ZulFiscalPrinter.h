// TZulFiscalPrinter: the object through which the service drives one configured fiscal
// printer. It chooses and connects the protocol driver, runs every driver operation so that
// an error becomes a false result, LastErrorStr and one main-log line, and adds its own
// logic: the transaction lock, discounts, the buyer tax-number lines, the text of non-fiscal
// printouts, the error-code split, the Bluetooth pairing and a 1000 ms keep-alive timer.
#pragma once

#include "devices/fiscal/front/ZulBluetoothPairing.h"
#include "core/ZulClasses.h"
#include "core/ZulDateTime.h"
#include "devices/fiscal/front/ZulFiscalDriverRegistry.h"
#include "devices/fiscal/front/ZulFiscalPrinterBase.h"
#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TIniFile;
class ZulLinkBluetooth;
class ZulMainThreadTimer;

// What a document close that answered false did.
enum class TZulCloseOutcome
{
    Refused,     // the printer answered it: the document did not print
    Printed,     // its answer was lost; the printer's document count grew by one
    NotPrinted,  // its answer was lost; the count stayed as it was
    Unknown,     // its answer was lost and the count does not tell: none was noted before, or the
                 // printer printed more documents since
    NoCount,     // its answer was lost and the printer gives no count now (it is away)
};

// Lets the owner pump its window messages while a device waits.
using TProcessMessagesEvent = std::function<void()>;

class TZulFiscalPrinter : public TObject, public TZulFiscalPrinterUtils, public ZulFiscalPrinterOwner
{
public:
    // How long Connect waits for a pairing and for a device's service list.
    static constexpr int BluetoothPairingTimeoutMs = 30000;
    // How long Connect waits for a discovery that is already running, and how long the
    // discovery it runs itself may take.
    static constexpr int BluetoothDiscoveryWaitMs = 10000;
    static constexpr int BluetoothDiscoveryMs = 5000;
    // The keep-alive period.
    static constexpr int KeepAliveMs = 1000;
    // The step of a Wait that pumps messages.
    static constexpr int WaitStepMs = 100;

    // A front without a driver. Sets the process-wide decimal separator to "." and makes the
    // keep-alive timer on the main thread (through a synchronous call when made on another
    // thread; the main thread must then be running its event loop); it ticks only while the
    // driver has a PingInterval above 0. Without a Qt application there is no timer.
    TZulFiscalPrinter();
    // Stops the timer, then frees the driver and the Bluetooth socket.
    ~TZulFiscalPrinter() override;
    TZulFiscalPrinter(const TZulFiscalPrinter &) = delete;
    TZulFiscalPrinter &operator=(const TZulFiscalPrinter &) = delete;

    // ---- Plumbing --------------------------------------------------------------------------

    // S through the application's message translation; S itself without an application.
    static QString TTL(const QString &S);
    // One main-log line through Log: "Fiskal:", " ", S and " - SUCCESS" when R, otherwise
    // " - FAIL " and LastErrorStr. Nothing when no Log handler is set.
    void Logs(const QString &S, bool R);
    // S to the LowLog handler with the front as sender; nothing when none is set.
    void LowLogs(TObject *Sender, const QString &S) override;
    // Runs ProcEvent when set; otherwise processes pending events on the main thread, and
    // does nothing on other threads.
    void ProcessMessages() override;
    // Waits ATimeOut milliseconds (nothing for 0 or less), over at once when the program's end
    // is asked for. On the main thread it serves the events as they come, through WaitEvent
    // when set; there with ProcEvent set and no WaitEvent, and off the main thread, it runs
    // ProcessMessages every WaitStepMs, in whole steps (250 waits 300 ms).
    void Wait(int32_t ATimeOut) override;
    // The protocol names of getProtocolsArray, each followed by CR LF.
    QString getSupportedProtocols() const;
    // Reads the serial keys of lSection into COMSettings (an absent key keeps its value) and
    // "FarexLibrary" and "ElzabLibrary", the libraries the Farex and Elzab drivers load in
    // place of the makers' own (an absent key keeps its value), and notes that in the device log. False when lINI is null or lSection empty.
    bool LoadSettings(const TIniFile *lINI, const QString &lSection);
    // The same for section "Settings" of the file lFileName; false when the name is empty
    // or the file does not exist.
    bool LoadSettings(const QString &lFileName);

    // ---- Connection ------------------------------------------------------------------------

    // The driver of a protocol keyword (trimmed, any case); Driver None when no driver
    // answers to it.
    static TZulFiscalDriverChoice ChooseDriver(const QString &lProtocol);
    // Makes the driver of lProtocol and connects it over lCom (a serial port, or "@", the
    // Bluetooth address with "-", "/" and the name), or TCP to lIP:lIPPort when lIP is set.
    // True when the driver then reports itself connected. False with LastErrorStr set: a
    // Connect already running ("Trwa już próba nawiązania połączenia!"), a keyword that
    // selects no driver in this program ("Wybrany protokół nie jest obsługiwany!"), a
    // Bluetooth device that cannot be found, paired or reached, the driver's connect error,
    // or a driver that does not report itself connected ("Brak połączenia z drukarką
    // fiskalną!", the driver then freed). The driver the front held before goes first; a
    // driver whose connect failed stays in place.
    // Raises instead of answering false when RaiseError is set.
    bool Connect(const QString &lProtocol, const QString &lCom, const QString &lIP, int32_t lIPPort,
                 const QString &lCharset, bool lPrintVATID, bool lAutoDisconnect, bool lPrintVATIDLine);
    // True when Connected; otherwise Connect with the arguments of the last Connect.
    bool AutoConnect();
    // Makes the driver of a choice in place of the program's own; answers null for a choice
    // it does not make. For tests.
    using TDriverFactory =
        std::function<std::unique_ptr<TZulFiscalPrinterBase>(TZulFiscalPrinter *, const TZulFiscalDriverChoice &)>;
    void setDriverFactory(TDriverFactory lFactory) { fDriverFactory = std::move(lFactory); }

    // ---- Transaction lock ------------------------------------------------------------------

    // Takes the lock around one document: false ("Drukarka fiskalna zablokowana! Trwa
    // wydruk!" with " (A)" when the lock is held, " (B)" when the device has a document
    // open) or with the device's status text. Raises "Protokół nie jest obsługiwany!" when
    // there is no driver, whatever RaiseError says.
    bool LockTransaction();
    // The refusal of LockTransaction: " (A)" for a lock held, " (B)" for a document open.
    static QString LockedText(bool lLocked, bool lDocumentOpen);
    // Releases the lock; true.
    bool UnlockTransaction();
    // True while the lock is taken.
    bool TransactionLocked() const { return fLockTransaction; }

    // ---- Guarded operations ----------------------------------------------------------------
    // Each answers the driver's result, or false with LastErrorStr set when the driver raised
    // or the front's check failed: without a driver "Brak połączenia z drukarką fiskalną!"
    // (the operations that need a connection) or "Protokół nie jest obsługiwany!" (the
    // others). Each writes one main-log line (Connected, FastConnected and InTransaction
    // none) and raises LastErrorStr when RaiseError is set and it is not empty.

    bool Connected();
    bool FastConnected();
    // Disconnects and frees the driver.
    bool Disconnect();
    // lCode the mechanism status (0 ready); with lRaise a code above 0 fails with its text.
    bool DeviceStatusCode(int32_t &lCode, bool lRaise);
    bool InFiscalization();
    bool Feed(int32_t lLine);
    bool OpenDrawer();
    bool PaperFeed();
    bool Beep();
    bool GetDateTime(TDateTime &lDate);
    bool SetDateTime(TDateTime newDate);
    bool GetVersionName(QString &lName);
    // lVAT: each rate followed by "#" ("23#8#0#"); set also when the driver fails.
    bool GetVATRates(QString &lVAT);
    bool GetVAT(QStringList &L);
    bool SetVAT(const QStringList &L);
    bool GetHeader(QString &lHeader);
    bool SetHeader(const QString &lHeader);
    bool GetFooter(QString &lFooter);
    bool SetFooter(const QString &lFooter);
    bool ChangeProtocolTo(const QString &lProtocol);
    bool CheckOptions(const QString &lOpt);
    bool SetContext(const QString &lS);
    bool GetPLUMaxLen(int32_t &Len);
    bool GetPLU(const QString &lNumber, QStringList &lList);
    bool SetPLU(const QString &lNumber, const QStringList &lList);
    bool DelPLU(const QString &lNumber);
    bool GetUSER(const QString &lNumber, QStringList &lList);
    bool SetUSER(const QString &lNumber, const QStringList &lList);
    bool DelUSER(const QString &lNumber);
    bool GetGROUP(const QString &lNumber, QStringList &lList);
    bool SetGROUP(const QString &lNumber, const QStringList &lList);
    bool DelGROUP(const QString &lNumber);
    bool sendCMD(const QByteArray &S, bool lCRC, QString &lResult);
    bool TransactionStart(const QString &lBarCode, const QString &lVATID);
    bool TransactionStartInvoice(const QString &lInvoiceNumber, const QString &lVATID, const QString &lBuyerAddress,
                                 const QString &lPaymentTerm, const QString &lPaymentForm, const QString &lBuyer,
                                 const QString &lSeller, int32_t lInvoiceType);
    // Also releases the transaction lock when the driver's cancel returns.
    bool TransactionCancel();
    // Asks the device status first (its own log line); a status text it records stays in
    // LastErrorStr but does not stop the line. The driver is given the line's one adjustment
    // (TZulLineAdjustment: kind 0 with a percentage or amount is a discount, a percentage goes
    // before an amount). A line that cannot carry it (TZulLineAdjustment::CheckFits: a kind no
    // driver sends, a discount above the price times the quantity) fails before the printer is
    // asked, the line named.
    bool TransactionLine(const QString &lName, double lQuantity, double lPrice, double lTotal, const QString &lVAT,
                         int32_t LP, const QString &lUnit, const QString &lPKWiU, int32_t lDiscount,
                         const QString &lDiscountName, double lDiscountValueProc, double lDiscountValue,
                         const QString &lDesc);
    bool InTransaction();
    bool InvoiceComments(const QString &lComments);
    // lDiscountType 0: lDiscountValue is a percentage; any other: an amount. With a buyer
    // tax number, PrintVATID and PrintVATIDLine, the buyer line follows the totals: at once
    // (then the receipt is closed by EndLinesAfterTransaction, and a failed close fails this
    // call) when lEndTransaction, else at EndLinesAfterTransaction. Without its end, on a
    // driver that ClosesBeforeLinesAfter, an answered end has closed the document: the printer
    // counted it, and EndLinesAfterTransaction keeps it printed; so has an end whose answer was
    // lost once CheckClose finds it Printed.
    bool TransactionEnd(double lTotal, double lPayG, double lPayC, double lPayO, const QString &lPayOName,
                        bool lEndTransaction, const QString &lDiscountName, int32_t lDiscountType,
                        double lDiscountValue);
    bool LineAfterTransaction(int32_t lID, const QString &lLine);
    // Prints the buyer lines TransactionEnd left due, then closes the document. True also when
    // that fails on a document the printer already counted: it is printed, and LastErrorStr
    // and the log line say what went wrong below it.
    bool EndLinesAfterTransaction();
    bool CheckTransactionItem(const QString &lName, const QString &lVAT, bool &lIsLocked);
    bool ReceiptCopy(bool lB);
    bool LastDocNumber(int32_t &lNumber, bool lForDay);
    bool LastDocIdn(QString &lNumber);
    // Remembers the cashier for Logout.
    bool Login(const QString &lUserName, const QString &lName);
    // A non-empty argument replaces the remembered cashier; the driver logs out the
    // remembered pair.
    bool LogoutExt(const QString &lUserName, const QString &lName);
    // LogoutExt of the last cashier.
    bool Logout();
    bool CashIn(double lPrice);
    bool CashOut(double lPrice);
    bool CashBack(double lPrice);
    bool Cash(double &lPrice);
    bool ReportCash();
    bool ReportDay(TDateTime forDay);
    bool ReportMonthly(TDateTime forMonth);
    bool ReportDayNoFiscal();
    bool ReportByDate(bool lShort, TDateTime fromDate, TDateTime ToDate);
    bool ReportComm();
    // S as lines separated by "|": trimmed, HTML markup removed ("<br>" and line breaks
    // become "|"), trailing "|" dropped. fWordWrap changes nothing.
    bool FormPrint(const QString &S, int32_t fWordWrap);
    bool FormStart(int32_t fn, int32_t fh);
    bool FormLine(const QString &s1, int32_t fn, int32_t fl);
    bool FormEnd(int32_t fn);
    bool CardTransactionPrint(int32_t lTransactionType, int32_t lPrintType, const TCardTransactionTexts &lTexts);

    // ---- A close whose answer was lost -------------------------------------------------------
    // A close (TransactionEnd, EndLinesAfterTransaction) may reach the printer and its answer
    // be lost with the link: the printer's document count, noted before the document and read
    // again afterwards, tells whether it printed. None of these raises, whatever RaiseError.
    // Once the printer left a count query unanswered, the count is not asked again before the
    // next LockTransaction: it is taken as not given.

    // Reads and keeps the printer's count of the documents of the kind about to start
    // (lInvoice: invoices, else receipts); none is kept when the printer gives none.
    void NoteDocumentCount(bool lInvoice);
    // The count NoteDocumentCount kept.
    std::optional<int32_t> NotedDocumentCount() const { return fNotedCount; }
    // Whether the last failed driver exchange went without the printer's answer.
    bool AnswerLost() const;
    // What a close that answered false did, LastErrorStr kept as the close left it: Refused
    // when the printer answered it; otherwise as CompareDocumentCount with the noted count
    // (Unknown when none was noted). Printed after a TransactionEnd without its end flag on a
    // driver that ClosesBeforeLinesAfter leaves the document counted, as an answered end does.
    TZulCloseOutcome CheckClose();
    // Printed when the printer's count of lInvoice's kind is lBefore + 1, NotPrinted when it is
    // lBefore, Unknown when it is anything else, NoCount when it cannot be read, the printer
    // connected again first when its link is gone.
    TZulCloseOutcome CompareDocumentCount(int32_t lBefore, bool lInvoice);

    // ---- Errors ----------------------------------------------------------------------------

    // The text of the last error; for a text "#E<code>#<message>" the message alone.
    QString LastErrorStr() const;
    // 0 without error; the code of a "#E<code>#" text; 250 for any other text, or when the
    // code is no whole number.
    int32_t LastErrorCode() const;
    bool isLastError() const { return !LastErrorStr().isEmpty(); }
    bool RaiseError() const { return fRaiseError; }
    void setRaiseError(bool value) { fRaiseError = value; }

    // ---- Properties ------------------------------------------------------------------------

    TZulFiscalPrinterBase *Printer() const { return fPrinter.get(); }
    const TProcessMessagesEvent &ProcEvent() const { return fProcessMessages; }
    void setProcEvent(TProcessMessagesEvent value) { fProcessMessages = std::move(value); }
    // Serves the main thread's events, waiting for the next one when none is pending: what
    // Wait runs there, so that an event is served as it comes.
    void setWaitEvent(TProcessMessagesEvent value) { fWaitEvent = std::move(value); }
    const TLogEvent &Log() const { return fLog; }
    void setLog(TLogEvent value) { fLog = std::move(value); }
    const TLogEvent &LowLog() const { return fLowLog; }
    void setLowLog(TLogEvent value) { fLowLog = std::move(value); }
    bool Buffeing() const { return fBuffering; }
    void setBuffeing(bool value) { fBuffering = value; }
    const TCOMSettings &COMSettings() const override { return fCOMSettings; }
    TCOMSettings &COMSettings() { return fCOMSettings; }
    bool Blocking() const override { return fBlocking; }
    void setBlocking(bool value) { fBlocking = value; }

    const QString &lastProtocol() const { return fLastProtocol; }
    void setLastProtocol(const QString &value) { fLastProtocol = value; }
    const QString &lastCom() const { return fLastCom; }
    void setLastCom(const QString &value) { fLastCom = value; }
    const QString &lastIP() const { return fLastIP; }
    void setLastIP(const QString &value) { fLastIP = value; }
    uint16_t lastIPPort() const { return fLastIPPort; }
    void setLastIPPort(uint16_t value) { fLastIPPort = value; }
    const QString &lastCharset() const { return fLastCharset; }
    void setLastCharset(const QString &value) { fLastCharset = value; }

    // Over the driver; without one the stated default, and writes change only the front.
    QString COM() const;           // "Nieznany" (translated) without a driver
    QString Protocol() const;      // likewise
    QString IP() const;            // likewise
    uint16_t Port() const;         // 0
    int32_t Delay() const;         // the driver's COMSettings.fDelay, else the front's
    void setDelay(int32_t value);  // the front's and the driver's
    int32_t PingInterval() const;  // 0
    void setPingInterval(int32_t value);
    int32_t MaxLenProductName() const;  // 0
    void setMaxLenProductName(int32_t value);
    QString CharSet() const;            // "UTF8"
    void setCharSet(const QString &value);
    int32_t DiscountMode() const;       // 0
    void setDiscountMode(int32_t value);
    // The driver's terminal code, else the front's (which keeps the driver's when it
    // disconnects); the setter sets both.
    QString TerminalCode() const;
    void setTerminalCode(const QString &value);

    // ---- Bluetooth -------------------------------------------------------------------------

    // The address ("00:11:22:33:44:55") and the name of the Bluetooth device the last
    // Connect's port named; the address is empty for a port that names none.
    QString BluetoothDevice() const override { return fBluetoothDevice; }
    const QString &BluetoothName() const { return fBluetoothName; }
    // The socket to the device's serial service; null until Connect found one.
    ILink *BluetoothSocket() override;
    // Connects BluetoothSocket to the device's service within timeoutMs; false with the
    // socket's lastError set, or without a socket.
    [[nodiscard]] bool ConnectBluetoothSocket(int timeoutMs) override;
    // Puts in the pairing service Connect uses (null: the system's); for tests.
    static void SetBluetoothPairing(std::shared_ptr<ZulBluetoothPairing> lPairing);

    // ---- Keep-alive ------------------------------------------------------------------------

    // One keep-alive step, run by the timer every KeepAliveMs on the main thread: with a
    // driver whose PingInterval is above 0, PingStep goes down by one and, at 0 or below,
    // the driver's Ping runs and PingStep starts again from PingInterval. An error of Ping
    // goes to the main log as "Error: " and its text.
    void KeepAliveTick();

private:
    class CallScope;
    enum class Check { None, Connected, FastConnected };

    // The guarded pattern: clears LastErrorStr; checks the connection as asked and that a
    // driver exists; runs call on the driver, a raised error becoming false and
    // LastErrorStr; logs lName (none when empty); raises when RaiseError is set.
    template <class Call>
    bool guarded(Check lCheck, const QString &lName, Call &&call);
    void requireConnection(Check lCheck);
    TZulFiscalPrinterBase &requirePrinter();
    void logError(const QString &lText);
    // The front's own failure texts: no link to the printer, no driver for the protocol.
    static QString noConnectionText();
    static QString noProtocolText();
    void raiseIfError();
    // Takes the driver away; it is freed once no operation of the front is running.
    void retirePrinter();
    // Records lText as the last error, logs "Error: " and it, raises when RaiseError.
    bool failConnect(const QString &lText);

    void parseBluetoothPort(const QString &lCom);
    void logConnecting(const QString &lCom, const QString &lIP, int32_t lIPPort);
    // Makes and connects the keyword's driver; false when no driver answers to it. Raises
    // the driver's connect error.
    bool connectDriver(const QString &lKeyword, const QString &lCom, const QString &lIP, int32_t lIPPort,
                       const QString &lCharset, bool lAutoDisconnect);
    std::unique_ptr<TZulFiscalPrinterBase> makeDriver(const TZulFiscalDriverChoice &lChoice);
    QString linkDescription(bool lConnected, const QString &lIP) const;
    void logDeviceIdentity(TZulFiscalPrinterBase &lPrinter, const QString &lKeyword);
    // Finds, pairs and opens the service of the port's Bluetooth device; the text of the
    // failure, empty when the device is ready.
    QString prepareBluetooth();
    bool findBluetoothDevice();
    void openBluetoothService(ZulBluetoothPairing &lPairing);

    // The buyer tax-number line(s) of the current document, each a guarded operation of its
    // own; errors are left in their log lines.
    void printBuyerLines();
    bool buyerLinesDue() const;

    std::unique_ptr<ZulMainThreadTimer> fTimer;
    std::unique_ptr<ZulLinkBluetooth> fBluetoothSocket;
    std::unique_ptr<TZulFiscalPrinterBase> fPrinter;
    std::vector<std::unique_ptr<TZulFiscalPrinterBase>> fRetiredPrinters;
    std::vector<std::unique_ptr<ZulLinkBluetooth>> fRetiredSockets;
    int fCallDepth = 0;  // operations of the front running, nested ones included
    TZulFiscalDriverChoice fPrinterChoice;
    TDriverFactory fDriverFactory;
    TProcessMessagesEvent fProcessMessages;
    TProcessMessagesEvent fWaitEvent;
    bool fRaiseError = false;
    bool fBuffering = true;
    TCOMSettings fCOMSettings;
    QString fFarexLibrary;  // Farex driver: the library the settings name; empty for the maker's own
    QString fElzabLibrary;  // Elzab driver: the same
    QString fLastErrorStr;
    TLogEvent fLog;
    TLogEvent fLowLog;
    QString fLastProtocol;
    QString fLastCom;
    QString fLastIP;
    uint16_t fLastIPPort = 0;
    QString fLastCharset;
    bool fLastPrintVATID = false;
    bool fLastAutoDisconnect = false;
    bool fLastPrintVATIDLine = false;
    bool fAutoNIPNabywcyEndLines = false;
    QString fLastUserName;
    QString fLastName;
    QString fTerminalCode;
    bool fConnecting = false;
    bool fLockTransaction = false;
    bool fBlocking = true;
    QString fBluetoothName;
    QString fBluetoothDevice;
    QString fBluetoothSocketDevice;  // the device fBluetoothSocket was made for
    int fBluetoothChannel = 0;
    std::optional<int32_t> fNotedCount;  // NoteDocumentCount's
    bool fNotedInvoice = false;
    bool fCountUnanswered = false;  // a count query went unanswered since the last lock
    // The printer closed and counted the document under way at TransactionEnd (answered, or
    // settled by CheckClose), before the lines after it; cleared by a start, a cancel and
    // EndLinesAfterTransaction.
    bool fDocumentCounted = false;
    // The last TransactionEnd was sent without its end on a driver that ClosesBeforeLinesAfter;
    // cleared by the next end, EndLinesAfterTransaction and CheckClose.
    bool fCloseBeforeLines = false;
};
