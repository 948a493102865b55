// TZulFiscalPrinterBase: the base of every fiscal-printer driver. It fixes the 65 operations
// through which the front drives any printer (each fails here until a driver overrides it),
// the state every driver keeps, and the links a driver talks over: the serial port, the TCP
// client with its receive thread, and the owner's Bluetooth socket.
#pragma once

#include "devices/ZulCOMSettings.h"
#include "core/ZulDateTime.h"
#include "devices/ZulDriverClock.h"
#include "devices/ZulLinkBusy.h"
#include "platform/ZulLinkSerial.h"
#include "platform/ZulLinkTcp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class ILink;
class TIniFile;
class TObject;
class TScktReceiveThread;

// The device's VAT rates by rate letter, in hundredths of a percent; all 0 until read.
struct TVATRates
{
    int32_t PTU_A = 0;
    int32_t PTU_B = 0;
    int32_t PTU_C = 0;
    int32_t PTU_D = 0;
    int32_t PTU_E = 0;
    int32_t PTU_F = 0;
    int32_t PTU_G = 0;
};

// The 29 texts of a card payment printout, in the order the front receives them.
// Flags are "1" for yes.
struct TCardTransactionTexts
{
    QString TransactionCash;
    QString TransactionCashier;
    QString TransactionNoDocSale;
    QString TransactionTID;
    QString TransactionUID;
    QString TransactionNumber;
    QString TransactionCode;
    QString TransactionPrice;
    QString TransactionMID;
    QString TransactionAID;
    QString TransactionTC;
    QString TransactionNoCard;
    QString TransactionCardValidity;
    QString TransactionSale;
    QString TransactionSaleCurrency;
    QString TransactionCharge;
    QString TransactionSignatureNotRequired;
    QString TransactionOriginal;
    QString TransactionCopy;
    QString TransactionAAC;
    QString TransactionPIN;
    QString TransactionRefusal;
    QString TransactionAnnulled;
    QString TransactionARQC;
    QString TransactionATC;
    QString TransactionMasterContactless;
    QString TransactionVISAContactless;
    QString TransactionDate;
    QString TransactionTime;
};

// What a driver uses of the front that owns it. TZulFiscalPrinter implements it; tests
// give a driver a small owner of their own.
class ZulFiscalPrinterOwner
{
public:
    virtual ~ZulFiscalPrinterOwner() = default;

    // True: a driver reads its TCP replies itself and a TCP connect starts no receive
    // thread. False: the receive thread reads them.
    virtual bool Blocking() const = 0;
    // The serial settings the owner hands to each new driver.
    virtual const TCOMSettings &COMSettings() const = 0;
    // The address of the Bluetooth device the port names; empty when the port is no
    // Bluetooth port.
    virtual QString BluetoothDevice() const = 0;
    // The owner's socket to that device; null when it holds none. Owned by the owner.
    virtual ILink *BluetoothSocket() = 0;
    // Connects BluetoothSocket to the device, waiting at most timeoutMs and pumping the
    // owner's messages meanwhile. False with the socket's lastError set when it cannot, or
    // when there is no socket.
    [[nodiscard]] virtual bool ConnectBluetoothSocket(int timeoutMs) = 0;
    // One line of the device log, with the owner as sender; nothing when no handler is set.
    virtual void LowLogs(TObject *Sender, const QString &S) = 0;
    // Lets the owner pump its messages while a driver waits.
    virtual void ProcessMessages() = 0;
    // Waits ATimeOut milliseconds in steps of 100, pumping messages at each step.
    virtual void Wait(int32_t ATimeOut) = 0;
};

class TZulFiscalPrinterBase
{
public:
    // A link error of ConnectLink: the text is the link's message.
    static constexpr int32_t LinkErrorCode = 1;
    // The serial port's read and write time-out, and the wait for the owner's Bluetooth
    // socket to connect.
    static constexpr int SerialTimeoutMs = 800;
    static constexpr int BluetoothConnectTimeoutMs = 10000;
    // The characters of a device's answer a connect failure shows.
    static constexpr qsizetype MaxAnswerShown = 80;

    // A driver for AOwner (not owned; may be null, then the driver acts as if its owner
    // were Blocking with all serial settings 0 and no Bluetooth) speaking AProtocol.
    // MaxLenProductName is 40, CharSet "UTF8", COMSettings a copy of the owner's. The
    // serial port is AOwnerSerial (not owned) or, when null, one of the driver's own.
    TZulFiscalPrinterBase(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol,
                         ZulLinkSerial *AOwnerSerial = nullptr);
    // Stops the receive thread and closes the driver's own links.
    virtual ~TZulFiscalPrinterBase();
    TZulFiscalPrinterBase(const TZulFiscalPrinterBase &) = delete;
    TZulFiscalPrinterBase &operator=(const TZulFiscalPrinterBase &) = delete;

    // ---- The 65 operations, in slot order -----------------------------------------------
    // Each raises ZulError here: the translation of "Funkcja nie jest obsługiwana!", then
    // ":" and the operation's name (":ReportComm"). All but Ping answer true when done.

    [[nodiscard]] virtual bool Connect(const QString &lCom, const QString &lIP, uint16_t lPort, bool lAutoDisconnect); // 0
    [[nodiscard]] virtual bool Connected();                                              // 1
    [[nodiscard]] virtual bool FastConnected();                                          // 2
    [[nodiscard]] virtual bool Disconnect();                                             // 3
    [[nodiscard]] virtual bool DeviceStatusCode(int32_t &lCode);                         // 4
    [[nodiscard]] virtual bool InFiscalization();                                        // 5
    [[nodiscard]] virtual bool Feed(int32_t lLine);                                      // 6
    [[nodiscard]] virtual bool OpenDrawer();                                             // 7
    [[nodiscard]] virtual bool PaperFeed();                                              // 8
    [[nodiscard]] virtual bool Beep();                                                   // 9
    [[nodiscard]] virtual bool GetDateTime(TDateTime &lDate);                            // 10
    [[nodiscard]] virtual bool SetDateTime(TDateTime newDate);                           // 11
    [[nodiscard]] virtual bool GetVersionName(QString &lName);                           // 12
    [[nodiscard]] virtual bool GetVAT(QStringList &L);                                   // 13
    [[nodiscard]] virtual bool SetVAT(const QStringList &L);                             // 14
    [[nodiscard]] virtual bool GetHeader(QString &lHeader);                              // 15
    [[nodiscard]] virtual bool SetHeader(const QString &lHeader);                        // 16
    [[nodiscard]] virtual bool GetFooter(QString &lFooter);                              // 17
    [[nodiscard]] virtual bool SetFooter(const QString &lFooter);                        // 18
    [[nodiscard]] virtual bool ChangeProtocolTo(const QString &lProtocol);               // 19
    [[nodiscard]] virtual bool CheckOptions(const QString &lOpt);                        // 20
    [[nodiscard]] virtual bool SetContext(const QString &lS);                            // 21
    [[nodiscard]] virtual bool GetPLUMaxLen(int32_t &Len);                               // 22
    [[nodiscard]] virtual bool GetPLU(const QString &lNumber, QStringList &lList);       // 23
    [[nodiscard]] virtual bool SetPLU(const QString &lNumber, const QStringList &lList); // 24
    [[nodiscard]] virtual bool DelPLU(const QString &lNumber);                           // 25
    [[nodiscard]] virtual bool GetUSER(const QString &lNumber, QStringList &lList);      // 26
    [[nodiscard]] virtual bool SetUSER(const QString &lNumber, const QStringList &lList);// 27
    [[nodiscard]] virtual bool DelUSER(const QString &lNumber);                          // 28
    [[nodiscard]] virtual bool GetGROUP(const QString &lNumber, QStringList &lList);     // 29
    [[nodiscard]] virtual bool SetGROUP(const QString &lNumber, const QStringList &lList);// 30
    [[nodiscard]] virtual bool DelGROUP(const QString &lNumber);                         // 31
    // S is the raw frame; with lCRC the driver frames it and adds its checksum.
    [[nodiscard]] virtual bool sendCMD(const QByteArray &S, bool lCRC, QString &lResult); // 32
    [[nodiscard]] virtual bool TransactionStart(const QString &lBarCode, const QString &lVATID); // 33
    [[nodiscard]] virtual bool TransactionStartInvoice(const QString &lInvoiceNumber, const QString &lVATID,
                                                       const QString &lBuyerAddress, const QString &lPaymentTerm,
                                                       const QString &lPaymentForm, const QString &lBuyer,
                                                       const QString &lSeller, int32_t lInvoiceType); // 34
    [[nodiscard]] virtual bool TransactionCancel();                                      // 35
    [[nodiscard]] virtual bool TransactionLine(const QString &lName, double lQuantity, double lPrice, double lTotal,
                                               const QString &lVAT, int32_t LP, const QString &lUnit,
                                               const QString &lPKWiU, int32_t lDiscount, const QString &lDiscountName,
                                               double lDiscountValueProc, double lDiscountValue,
                                               const QString &lDesc);                    // 36
    [[nodiscard]] virtual bool InTransaction();                                          // 37
    [[nodiscard]] virtual bool InvoiceComments(const QString &lComments);                // 38
    [[nodiscard]] virtual bool TransactionEnd(double lTotal, double lPayG, double lPayC, double lPayO,
                                              const QString &lPayOName, bool lEndTransaction,
                                              const QString &lDiscountName, double lDiscountProc,
                                              double lDiscountValue);                    // 39
    [[nodiscard]] virtual bool LineAfterTransaction(int32_t lID, const QString &lLine);  // 40
    [[nodiscard]] virtual bool EndLinesAfterTransaction();                               // 41
    [[nodiscard]] virtual bool CheckTransactionItem(const QString &lName, const QString &lVAT, bool &lIsLocked); // 42
    [[nodiscard]] virtual bool ReceiptCopy(bool lB);                                     // 43
    [[nodiscard]] virtual bool LastDocNumber(int32_t &lNumber, bool lForDay);            // 44
    [[nodiscard]] virtual bool LastDocIdn(QString &lNumber);                             // 45
    [[nodiscard]] virtual bool Login(const QString &lUserName, const QString &lName);    // 46
    [[nodiscard]] virtual bool Logout();                                                 // 47
    [[nodiscard]] virtual bool LogoutExt(const QString &lUserName, const QString &lName);// 48
    virtual void Ping();                                                                 // 49
    [[nodiscard]] virtual bool CashIn(double lPrice);                                    // 50
    [[nodiscard]] virtual bool CashOut(double lPrice);                                   // 51
    [[nodiscard]] virtual bool CashBack(double lPrice);                                  // 52
    [[nodiscard]] virtual bool Cash(double &lPrice);                                     // 53
    [[nodiscard]] virtual bool ReportCash();                                             // 54
    [[nodiscard]] virtual bool ReportDay(TDateTime forDay);                              // 55
    [[nodiscard]] virtual bool ReportMonthly(TDateTime forMonth);                        // 56
    [[nodiscard]] virtual bool ReportDayNoFiscal();                                      // 57
    [[nodiscard]] virtual bool ReportByDate(bool lShort, TDateTime fromDate, TDateTime ToDate); // 58
    [[nodiscard]] virtual bool ReportComm();                                             // 59
    // Lines separated by "|".
    [[nodiscard]] virtual bool FormPrint(const QString &S);                              // 60
    [[nodiscard]] virtual bool FormStart(int32_t fn, int32_t fh);                        // 61
    [[nodiscard]] virtual bool FormLine(const QString &s1, int32_t fn, int32_t fl);      // 62
    [[nodiscard]] virtual bool FormEnd(int32_t fn);                                      // 63
    [[nodiscard]] virtual bool CardTransactionPrint(int32_t lTransactionType, int32_t lPrintType,
                                                    const TCardTransactionTexts &lTexts); // 64

    // ---- A close whose answer was lost ----------------------------------------------------

    // lCount: the device's count of the documents of one kind it printed (lInvoice: invoices,
    // else receipts), which each document of that kind raises by one. False here, raising
    // nothing: a driver that gives no count is asked at every document.
    [[nodiscard]] virtual bool DocumentCount(int32_t &lCount, bool lInvoice);
    // Whether the last failed exchange went without the device's answer (the link failed, or
    // no whole answer came), so what the device did with it is not known; false after an
    // answer, a refusal included. False here: a driver that cannot tell.
    virtual bool AnswerLost() const;
    // Whether TransactionEnd without its end closes the document, so that the device has
    // counted it before the lines after it, which only finish its printout. True here; false
    // for a driver that sends those lines with the close, at EndLinesAfterTransaction.
    virtual bool ClosesBeforeLinesAfter() const;

    // ---- Settings, texts and code pages --------------------------------------------------

    // When the file exists, reads the serial keys of its section "Settings" into
    // COMSettings (see TCOMSettings::Read); a missing file changes nothing.
    void LoadSettings(const QString &lFileName);
    // S through the application's message translation; S itself when no application exists.
    static QString TTL(const QString &S);
    // The error of an exchange without an open link, untranslated: "Brak połączenia z drukarką
    // fiskalną!".
    static QString NoLinkText();
    // The text in the driver's code page, converted towards the device, when CharSet is
    // "Mazovia", "NOPL" or "ISO88592"; otherwise unchanged.
    QString ConvertCharSet(const QString &AString) const;
    // The text as 8-bit Windows-1250 (the ANSI code page of Polish systems); a character
    // the code page lacks becomes "?".
    static QByteArray S2A(const QString &AString);

    // ---- Properties ----------------------------------------------------------------------

    ZulFiscalPrinterOwner *Owner() const { return fOwner; }
    // One line of the device log through the owner; nothing without an owner.
    void LowLog(const QString &lLine) const;
    // Logs "->" and lPrintable, the bytes the device sent in an exchange as the driver prints
    // them, and keeps them as LastAnswer.
    void LogAnswer(const QString &lPrintable);
    // What LogAnswer logged last on one line, at most MaxAnswerShown characters and "..." after
    // a longer answer; empty after ForgetAnswer.
    const QString &LastAnswer() const { return fLastAnswer; }
    void ForgetAnswer() { fLastAnswer.clear(); }
    // Pumps the owner's messages while the driver waits; nothing without an owner.
    void Pump() const;
    TCOMSettings &COMSettings() { return fCOMSettings; }
    const TCOMSettings &COMSettings() const { return fCOMSettings; }
    void SetCOMSettings(const TCOMSettings &value) { fCOMSettings.Import(value); }
    ZulLinkSerial *Serial() const { return fSerial; }
    ZulLinkTcp *TCPClient() const { return fTCPClient.get(); }
    // The kinds of link the drivers time their exchanges by.
    enum class LinkKind { Bluetooth, Tcp, Serial };
    // The kind of lLink: the TCP client, the serial port, else the owner's Bluetooth socket.
    LinkKind KindOf(const ILink *lLink) const;
    // How long an exchange's write may take on a link of lKind: SerialTimeoutMs on a serial
    // port, ReadTimeout on the others.
    int WriteTimeoutMs(LinkKind lKind) const;
    // The TCP client's connect time-out (3000 ms at creation) and the read time-out its
    // drivers use for replies (1000 ms), in milliseconds.
    int ConnectTimeout() const { return fConnectTimeout; }
    void SetConnectTimeout(int value) { fConnectTimeout = value; }
    int ReadTimeout() const { return fReadTimeout; }
    void SetReadTimeout(int value) { fReadTimeout = value; }
    int32_t PingStep() const { return fPingStep; }
    void SetPingStep(int32_t value) { fPingStep = value; }
    int32_t PingInterval() const { return fPingInterval; }
    void SetPingInterval(int32_t value) { fPingInterval = value; }
    const QString &COM() const { return fCOM; }
    void SetCOM(const QString &value) { fCOM = value; }
    const QString &IP() const { return fIP; }
    void SetIP(const QString &value) { fIP = value; }
    uint16_t Port() const { return fPort; }
    void SetPort(uint16_t value) { fPort = value; }
    const QString &Protocol() const { return fProtocol; }
    void SetProtocol(const QString &value) { fProtocol = value; }
    const QString &Version() const { return fVersion; }
    void SetVersion(const QString &value) { fVersion = value; }
    const QString &TerminalCode() const { return fTerminalCode; }
    void SetTerminalCode(const QString &value) { fTerminalCode = value; }
    int32_t LastErrorCode() const { return fLastErrorCode; }
    const QString &LastErrorStr() const { return fLastErrorStr; }
    // Why the last connect found the device not answering as it should: the error of the
    // exchange that failed (no reply, the link closed); empty when LastErrorStr says it all.
    const QString &ConnectCause() const { return fConnectCause; }
    const TVATRates &VATRates() const { return fVATRates; }
    int32_t MaxLenProductName() const { return fMaxLenProductName; }
    void SetMaxLenProductName(int32_t value) { fMaxLenProductName = value; }
    const QString &CharSet() const { return fCharSet; }
    // Trimmed and compared in lower case: "utf", "utf-8", "utf8" store "UTF-8"; "win1250",
    // "windows1250" store "WINDOWS-1250"; "mazovia" "Mazovia"; "nopl" "NOPL"; "iso88592",
    // "iso-88592" "ISO88592". Any other value leaves CharSet as it was.
    void SetCharSet(const QString &value);
    const QString &VATID() const { return fVATID; }
    void SetVATID(const QString &value) { fVATID = value; }
    bool PrintVATID() const { return fPrintVATID; }
    void SetPrintVATID(bool value) { fPrintVATID = value; }
    bool PrintVATIDLine() const { return fPrintVATIDLine; }
    void SetPrintVATIDLine(bool value) { fPrintVATIDLine = value; }
    int32_t DiscountMode() const { return fDiscountMode; }
    void SetDiscountMode(int32_t value) { fDiscountMode = value; }

    // The clock the driver waits with; ZulDriverClock::system() at creation.
    const ZulDriverClock &Clock() const { return fClock; }
    void SetClock(ZulDriverClock value) { fClock = std::move(value); }

    // ---- Links ---------------------------------------------------------------------------

    // Opens the link a Connect chooses, closing any open one first: the owner's Bluetooth
    // socket when the owner has a Bluetooth device and a socket; TCP to lIP:lPort when lIP
    // is not empty (and, unless the owner is Blocking, the receive thread on it); otherwise
    // the serial port lCom with COMSettings applied. A TCP connect pumps the owner's messages
    // while it waits, as an exchange does. True when open, with the last error
    // cleared; false with LastErrorCode LinkErrorCode and LastErrorStr the link's message,
    // nothing left open.
    [[nodiscard]] bool ConnectLink(const QString &lCom, const QString &lIP, uint16_t lPort);
    // Stops the receive thread and closes the link ConnectLink opened (the owner's
    // Bluetooth socket included). Closing when nothing is open does nothing.
    void CloseLink();
    // The link ConnectLink opened; null before and after.
    ILink *Link() const { return fLink; }
    // A receive thread runs on the TCP link.
    bool ReceiveThreadRunning() const;

    // The text the receive thread handed over last ("" after ClearThreadResult).
    QString LastResultThreadTCP() const;
    // Forgets the receive thread's last text: call before sending a request.
    void ClearThreadResult();
    // Waits at most timeoutMs for the receive thread's text, letting the owner pump its
    // messages every 10 ms meanwhile. True with lResult the text once there is one; false
    // with lResult empty when the time-out passed, or the program's end was asked for, first.
    [[nodiscard]] bool WaitThreadResult(int timeoutMs, QString &lResult);

protected:
    // The owner has a Bluetooth device and its socket: ConnectLink opens that.
    bool OwnerUsesBluetooth() const;
    // The link is open; no device traffic.
    bool LinkOpen() const;
    // The serial settings in force as the connect log shows them before attempt lAttempt:
    // "RSConf(n):BaudRate=...,Parity=...,StopBits=...,ByteSize=...,RSMode=...,Stream=...".
    QString SerialSettingsLine(int lAttempt) const;
    // The serial fall-back of a connect: the settings in force written back as codes with
    // RS-485 on and, with lHardwareFlow, hardware flow control; nothing else changes.
    void UseSerialFallback(bool lHardwareFlow);
    // Records an error for LastErrorCode and LastErrorStr.
    void SetLastError(int32_t lCode, const QString &lText);
    // Forgets the last error (code 0, empty text).
    void ClearLastError();
    // Fails a connect whose device did not answer as it should with lText, keeping the error
    // lCause of the exchange that failed (when it says more) as ConnectCause.
    void FailGreeting(int32_t lCode, const QString &lText, const QString &lCause);
    // GetVersionName of a driver that keeps the version it read at connect: lName the
    // Version. True.
    bool AnswerVersion(QString &lName) const;
    // GetVAT of a driver that keeps the rates it read: VATRates A to G appended to L as
    // "23.00". True.
    bool AnswerVATRates(QStringList &L) const;
    // Sleeps ms milliseconds through Clock().
    void Sleep(int32_t ms) const;
    // Pumps the owner's messages (nothing without an owner): for the waits of TZulLinkBusy.
    std::function<void()> OwnerPump() const;
    // A driver's Disconnect over its link's busy state: closes the link once the running
    // exchange has ended. Called from a message pumped inside this thread's own exchange, it
    // closes the link under that exchange, which ends at its next read.
    void CloseLinkWhenFree(TZulLinkBusy &lBusy);
    // The ZulError every operation a driver does not override raises.
    [[noreturn]] static void NotSupported(const char *lOperation);

    ZulFiscalPrinterOwner *fOwner;
    TCOMSettings fCOMSettings;
    ZulLinkSerial *fSerial;
    bool fSerialCreated = false;
    int32_t fPingStep = 0;
    int32_t fPingInterval = 0;
    QString fCOM;
    QString fIP;
    uint16_t fPort = 0;
    QString fProtocol;
    QString fVersion;
    QString fTerminalCode;
    int32_t fLastErrorCode = 0;
    QString fLastErrorStr;
    QString fConnectCause;
    QString fLastAnswer;
    TVATRates fVATRates;
    int32_t fMaxLenProductName = 40;
    QString fCharSet = QStringLiteral("UTF8");
    QString fVATID;
    bool fPrintVATID = false;
    bool fPrintVATIDLine = false;
    int32_t fDiscountMode = 0;
    std::unique_ptr<ZulLinkTcp> fTCPClient;
    int fConnectTimeout = 3000;
    int fReadTimeout = 1000;

private:
    friend class TScktReceiveThread;

    [[nodiscard]] bool openBluetooth();
    [[nodiscard]] bool openTcp(const QString &lIP, uint16_t lPort);
    [[nodiscard]] bool openSerial(const QString &lCom);
    void startReceiveThread();
    void stopReceiveThread();
    // Called by the receive thread with the bytes of one read: decoded as Windows-1250,
    // they replace the last text, and a waiting caller wakes.
    void HandThreadData(const QByteArray &lData);
    bool OwnerBlocking() const;

    std::unique_ptr<ZulLinkSerial> fOwnSerial;
    ILink *fLink = nullptr;
    std::unique_ptr<TScktReceiveThread> fRecThread;
    ZulDriverClock fClock;

    mutable std::mutex fResultMutex;
    std::condition_variable fResultArrived;
    QString fLastResultThreadTCP;
};
