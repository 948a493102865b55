// TZulFiscalPrinterPosnet: the driver of the Posnet fiscal printers, whose work the Posnet
// Online driver shares: the link, the greeting and set-up, the device
// queries, settings, reports, cash, documents and forms, one Posnet exchange each. Where the
// generations differ the driver asks its model (TZulPosnetModel).
#pragma once

#include "devices/fiscal/front/ZulFiscalLinkDriver.h"
#include "devices/ZulLinkBusy.h"
#include "devices/fiscal/posnet/ZulPosnetFrame.h"
#include "devices/fiscal/posnet/ZulPosnetModel.h"
#include "devices/fiscal/posnet/ZulPosnetTransport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

class TZulFiscalPrinterPosnet : public TZulFiscalLinkDriver
{
public:
    // The driver of the classic Posnet printers for AOwner (see TZulFiscalPrinterBase). It
    // reads its replies itself, so its owner must be Blocking: no receive thread may read the
    // link beside it.
    TZulFiscalPrinterPosnet(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol,
                            ZulLinkSerial *AOwnerSerial = nullptr);
    // Disconnects.
    ~TZulFiscalPrinterPosnet() override;

    // ---- Connection ----------------------------------------------------------------------

    // Connect (see TZulFiscalLinkDriver) opens Bluetooth, TCP to lIP:lPort, or the serial
    // port lCom tried three times: as set, with RS-485, then also with hardware flow control;
    // it greets the device with "sid" and reads its set-up (VAT rates, clock, state, header).
    // False with LastErrorCode 1 when the link cannot be opened or a TCP device answers the
    // greeting wrongly ("Urządzenie nie odpowiedziało prawidłowo!"). A serial or Bluetooth
    // device that fails the greeting twice (the second time with RS-485 and hardware flow
    // control) raises its error. A refused status query at the end raises too. Disconnect
    // forgets any open document.

    // Connected (see TZulFiscalLinkDriver) asks the clock; it never raises.

    // ---- Queries and settings ------------------------------------------------------------
    // Each sends one command and answers true when the device answered it. A refusal, a
    // missing, cut or unreadable answer, or a failed link raises ZulError with LastErrorStr:
    // the device's message with " Kod:" and the code, or the link's own message.

    // lCode: the mechanism status "pr" of "sprn" (0 when not a number); -1 before raising.
    bool DeviceStatusCode(int32_t &lCode) override;
    // The fiscal mode read at connection; nothing is sent.
    bool InFiscalization() override;
    // "papfeed": the low 8 bits of lLine, at most 20 lines.
    bool Feed(int32_t lLine) override;
    bool OpenDrawer() override;
    bool PaperFeed() override;
    // Nothing is sent: raises the error the previous command left, if any.
    bool Beep() override;
    // The printer's clock to the minute; an empty date leaves lDate as it was. A date that
    // is not one raises.
    bool GetDateTime(TDateTime &lDate) override;
    // To the minute; online printers to the second.
    bool SetDateTime(TDateTime newDate) override;
    // The name and version read at connection; nothing is sent.
    bool GetVersionName(QString &lName) override;
    // Reads the seven rates into VATRates and appends them to L as "23.00" (exempt "100.00").
    bool GetVAT(QStringList &L) override;
    // Programs the rates of slots A to G from the first seven entries: "23", "8.5"; a negative
    // rate leaves its slot out. False, nothing sent, for an empty list. An entry that is no
    // number raises "Nieprawidłowa stawka VAT: " and the entry, nothing sent: rates written
    // to the fiscal memory cannot be taken back.
    bool SetVAT(const QStringList &L) override;
    // Header and footer lines as the device keeps them, CR LF between lines.
    bool GetHeader(QString &lHeader) override;
    // The first 500 characters; "|" starts a new line.
    bool SetHeader(const QString &lHeader) override;
    bool GetFooter(QString &lFooter) override;
    bool SetFooter(const QString &lFooter) override;
    // Only "thermal" (any case, blanks around it) is offered; any other protocol raises
    // "Nieobsługiwany protokół komunikacyjny. Dostępne protokoły: Thermal", nothing sent.
    bool ChangeProtocolTo(const QString &lProtocol) override;
    // Whether the driver offers the feature lOpt names (any case); nothing is sent.
    bool CheckOptions(const QString &lOpt) override;
    // Sends S as it is (lCRC false, a ready frame) or framed (lCRC true, a body) and gives
    // the device's raw answer frame in lResult. True when an answer came (a refusal
    // included); false when none came or the link failed, lResult then "###ERROR:" and
    // LastErrorStr. An empty S sends nothing and answers true.
    bool sendCMD(const QByteArray &S, bool lCRC, QString &lResult) override;
    // "trcancel"; the document is forgotten and the input drained whatever the answer.
    bool TransactionCancel() override;
    // "nfbill": a copy of the last receipt (lB) or not.
    bool ReceiptCopy(bool lB) override;
    // The cashier's user name (first 32 characters) and name (first 8, when given).
    bool Login(const QString &lUserName, const QString &lName) override;
    bool LogoutExt(const QString &lUserName, const QString &lName) override;
    // "sprn" when no other exchange runs; the outcome is ignored and nothing raised.
    void Ping() override;

    // ---- Cash and reports ----------------------------------------------------------------

    // Amounts go in whole hundredths, halves rounded up.
    bool CashIn(double lPrice) override;
    bool CashOut(double lPrice) override;
    bool CashBack(double lPrice) override;
    // The printer does not tell its cash: false, nothing sent, lPrice unchanged.
    bool Cash(double &lPrice) override;
    bool ReportCash() override;
    // The daily report; of forDay when above 0, else of the printer's current day.
    bool ReportDay(TDateTime forDay) override;
    // The report of the month forMonth lies in; without one (0 or less), of last month.
    bool ReportMonthly(TDateTime forMonth) override;
    // The periodic report from fromDate to ToDate; lShort changes nothing.
    bool ReportByDate(bool lShort, TDateTime fromDate, TDateTime ToDate) override;

    // ---- Receipts and invoices (ZulFiscalPrinterPosnetReceipts.cpp) -----------------------
    // Each raises ZulError with LastErrorStr when the device refuses or does not answer, and
    // the document stays open for the caller's TransactionCancel unless said otherwise.

    // "trinit" (the VAT rates read first when not known yet), the footer barcode when given,
    // and the buyer's VAT identifier when it is to be printed (its refusal is not reported).
    bool TransactionStart(const QString &lBarCode, const QString &lVATID) override;
    // "trfvinit" with the buyer's name and address ("|" starts a new line); lInvoiceType
    // changes nothing. Online: "trfvinit" alone, then the buyer (the first "|" part names
    // him, the rest is his address; no VAT identifier goes as a blank), the number and the
    // command of lInvoiceType 1 to 7; a refusal of these cancels the invoice first. An
    // address without text (online: without a name) raises "Brak danych nabywcy faktury!"
    // before anything is sent.
    bool TransactionStartInvoice(const QString &lInvoiceNumber, const QString &lVATID, const QString &lBuyerAddress,
                                 const QString &lPaymentTerm, const QString &lPaymentForm, const QString &lBuyer,
                                 const QString &lSeller, int32_t lInvoiceType) override;
    // "trline": lVAT is a letter ("A", "ptub"), a rate ("23", "zw") of one of the seven
    // slots; any other raises "Drukarka nie obsługuje tej stawki VAT: " and lVAT, nothing
    // sent. lDiscount 1 is a discount, 2 a mark-up. lTotal and LP change nothing. Online, a
    // refused line cancels the document first.
    bool TransactionLine(const QString &lName, double lQuantity, double lPrice, double lTotal, const QString &lVAT,
                         int32_t LP, const QString &lUnit, const QString &lPKWiU, int32_t lDiscount,
                         const QString &lDiscountName, double lDiscountValueProc, double lDiscountValue,
                         const QString &lDesc) override;
    // The device reports an open document; false, never raising, when it does not answer.
    bool InTransaction() override;
    // False, nothing sent, without an open invoice.
    bool InvoiceComments(const QString &lComments) override;
    // The document discount, the payments of a receipt (card, cash, other, then the change)
    // and "trend". No payment given means cash for the whole total; cash short of what the
    // other payments leave is raised to cover the total. A refused payment or "trend"
    // cancels the document before raising. A payment named "czek", "bon", "kredyt" or
    // "voucher" (online also "przelew"), in any case, goes as that kind of payment without a
    // name; a card payment takes lPayOName as its name when there is no other payment.
    bool TransactionEnd(double lTotal, double lPayG, double lPayC, double lPayO, const QString &lPayOName,
                        bool lEndTransaction, const QString &lDiscountName, double lDiscountProc,
                        double lDiscountValue) override;
    // A line below the document: "[DBLHEIGHT]" in front prints it double height.
    bool LineAfterTransaction(int32_t lID, const QString &lLine) override;
    // "trftrend"; the document counts as closed whatever the answer.
    bool EndLinesAfterTransaction() override;
    // lIsLocked: the device's blocked flag of the item; VAT as in TransactionLine, except
    // that a text that is no number counts as rate 0.
    bool CheckTransactionItem(const QString &lName, const QString &lVAT, bool &lIsLocked) override;
    // The invoice counter after an invoice was started, else the receipt counter of the day
    // (lForDay) or the running one. Raises when the counters cannot be read; lNumber is
    // then left as it was, never -1.
    bool LastDocNumber(int32_t &lNumber, bool lForDay) override;
    // "<document counter>/<today>/<running receipt counter>"; raises as LastDocNumber.
    bool LastDocIdn(QString &lNumber) override;
    // The invoice counter, or the running receipt counter; raises as LastDocNumber.
    bool DocumentCount(int32_t &lCount, bool lInvoice) override;
    // The last exchange failed on the link or brought no readable answer.
    bool AnswerLost() const override;

    // ---- Non-fiscal forms and the card payment printout ------------------------------------
    // None raises: each answers whether the device took every command; LastErrorCode and
    // LastErrorStr tell why not.

    // Form 200, one line per "|"-separated part (an empty part prints an empty line). False,
    // nothing sent, for an empty text. "formend" follows a refused line too.
    bool FormPrint(const QString &S) override;
    // fn -1: form 200 with header variant 11.
    bool FormStart(int32_t fn, int32_t fh) override;
    // "[<bl1#T#sh2>]" in the text passes ready fields (bl1, sh2) after the line's own; empty
    // ones are left out. fn -1 prints on form 200, line 206. The text is cut to 36
    // characters for fn 0 or below, and always online.
    bool FormLine(const QString &s1, int32_t fn, int32_t fl) override;
    bool FormEnd(int32_t fn) override;
    // The printout of a card payment on form 22; stops at the first refused line without
    // "formend".
    bool CardTransactionPrint(int32_t lTransactionType, int32_t lPrintType,
                              const TCardTransactionTexts &lTexts) override;

protected:
    // A driver of lModel, as the public constructor.
    TZulFiscalPrinterPosnet(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol, ZulLinkSerial *AOwnerSerial,
                            const TZulPosnetModel &lModel);

    // The reply limits of the commands.
    static constexpr int QueryLimit = 999;
    static constexpr int ReportLimit = 100;
    static constexpr int CancelLimit = 80;

    // Sends the command and answers its parsed reply; records the outcome in LastErrorCode
    // and LastErrorStr. Raises ZulError with LastErrorStr when the device did not answer it.
    TZulPosnetReply command(TZulPosnetCommand &lCommand, int lLimit, int lTries = TZulPosnetTransport::DefaultTries);
    // The same without raising: the outcome says how it went.
    TZulPosnetOutcome tryCommand(TZulPosnetCommand &lCommand, int lLimit,
                                 int lTries = TZulPosnetTransport::DefaultTries,
                                 TZulLinkBusy::Mode lMode = TZulLinkBusy::Mode::Wait);
    // Cancels the open document after lFailure and raises lFailure's message: the error of
    // the command that failed survives the cancel, whatever the cancel answers.
    [[noreturn]] void cancelAndRaise(const TZulPosnetOutcome &lFailure);

    // 0 no document open, 1 a receipt, 2 an invoice.
    int32_t fInTransaction = 0;
    // 0 the last document started was a receipt, 1 an invoice.
    int32_t fLastDocumentType = 0;
    bool fFiscalizationMode = false;

private:
    // ---- Connection steps ----------------------------------------------------------------
    // Under the busy flag: fails with the busy text while another exchange holds it.
    [[nodiscard]] bool reopenLink() override;
    // One attempt, "Error[<error>]" logged when it fails.
    BluetoothOpening bluetoothOpening() const override;
    // With the model's detailed connect log, "Connect:<port> / Protocol: <protocol>" follows
    // the settings line.
    void logSerialAttempt(int lAttempt) override;
    // The model's line for an opened serial port.
    QString serialOpenedLine() const override;
    // With the model's detailed connect log, "ERROR - Failed answer! Disconnect...".
    void logFailedGreeting() override;
    [[nodiscard]] bool greetDevice() override;
    // The clock query.
    [[nodiscard]] bool answersCheck() override;
    void forgetDocument() override;
    void readSetUp();
    void logHeader(bool lProgrammed);

    // ---- Set-up queries: true when the device answered ----------------------------------
    [[nodiscard]] bool querySid();
    [[nodiscard]] bool queryVAT();
    [[nodiscard]] bool queryClock(TDateTime &lDate);
    [[nodiscard]] bool queryState(bool &lHeaderProgrammed);

    // ---- Helpers -------------------------------------------------------------------------
    TZulPosnetOutcome exchangeFrame(const QByteArray &lFrame, int lLimit, int lTries, TZulLinkBusy::Mode lMode);
    void simple(QStringView lMnemonic, int lLimit);
    void record(const TZulPosnetOutcome &lOutcome);
    [[noreturn]] void raise(const TZulPosnetOutcome &lOutcome);

    TZulPosnetTransport fTransport;

    // ---- Receipt and form helpers (ZulFiscalPrinterPosnetReceipts.cpp) ---------------------
    struct Counters
    {
        int32_t rd = 0; // documents of the day
        int32_t hn = 0; // receipts in all
        int32_t bn = 0; // receipts of the day
        int32_t fn = 0; // invoices
    };
    void ensureVATRates();
    bool startOnlineInvoice(const QString &lInvoiceNumber, const QString &lVATID, const QString &lBuyerAddress,
                            int32_t lInvoiceType);
    // The slot 0..6 of lVAT; lNoNumberRate stands for a rate text that is no number.
    int32_t vatSlot(const QString &lVAT, int32_t lNoNumberRate) const;
    void payment(int32_t lType, int64_t lHundredths, const QString &lName, bool lChange);
    Counters readCounters();
    bool form(TZulPosnetCommand &lCommand);
    bool formLine(int32_t fn, int32_t fl, const QString &lText, const QStringList &lExtra = {});

    const TZulPosnetModel &fModel;
};

