// TZulFiscalPrinterNovitusXML: the driver of the Novitus printers that take XML packets, in
// the offline model (mode 0, "novitus (xml)") and the online model (mode 1, "novitus online
// (xml)"). It connects and reads the device's set-up, runs receipts and invoices with their
// payments, discounts and lines below the document, and the reports, cash, clock and header
// operations, one packet exchange each (TZulNovitusTransport).
#pragma once

#include "devices/fiscal/front/ZulFiscalLinkDriver.h"
#include "devices/fiscal/novitusxml/ZulNovitusElements.h"
#include "devices/fiscal/novitusxml/ZulNovitusTransport.h"
#include "devices/ZulLinkBusy.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class TZulFiscalPrinterNovitusXML : public TZulFiscalLinkDriver
{
public:
    // A driver for AOwner (see TZulFiscalPrinterBase). It reads its replies itself, so its owner
    // must be Blocking: no receive thread may read the link beside it.
    TZulFiscalPrinterNovitusXML(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol,
                                ZulLinkSerial *AOwnerSerial = nullptr);
    // Disconnects.
    ~TZulFiscalPrinterNovitusXML() override;

    // 0 the offline model, 1 the online model: the header element "naglowek_online" and the
    // invoice buyer named at the close.
    int32_t Mode() const { return fMode; }
    void SetMode(int32_t lMode) { fMode = lMode; }

    // Every operation that sends something raises ZulError with LastErrorStr when the device
    // reports an error ("<text> Kod:<code>"), gives a reply that is missing, cut or unreadable
    // (985), lacks the answer asked for (986), or the link fails (998).

    // ---- Connection ----------------------------------------------------------------------

    // Connect (see TZulFiscalLinkDriver), with an answering link and lAutoDisconnect false:
    // true after one clock query. Otherwise it opens the link (Bluetooth tried twice; TCP; the
    // serial port tried as set, with RS-485, then also with hardware flow control), asks the
    // version, reads rates, clock, state and header, and cancels the document the device
    // still has open (a set-up query that fails, or a refused cancel while the document stays
    // open, raises). False with LastErrorCode 1 when the link cannot be opened or a TCP
    // device does not answer the version query ("Urządzenie nie odpowiedziało prawidłowo!");
    // a serial device that fails it twice (the second time with RS-485 and hardware flow
    // control) raises its error. Disconnect forgets any open document.

    // Connected (see TZulFiscalLinkDriver) asks the clock; it never raises.

    // ---- Device, settings and reports ----------------------------------------------------

    // 5 no paper, 2 a device error, else -1.
    bool DeviceStatusCode(int32_t &lCode) override;
    // The fiscal mode read at connection; nothing is sent.
    bool InFiscalization() override;
    // The low 8 bits of lLine, at most 20 lines.
    bool Feed(int32_t lLine) override;
    bool OpenDrawer() override;
    bool PaperFeed() override;
    bool Beep() override;
    // lDate changes only when the answer carries a date.
    bool GetDateTime(TDateTime &lDate) override;
    // To the minute.
    bool SetDateTime(TDateTime newDate) override;
    // The version read at connection; nothing is sent.
    bool GetVersionName(QString &lName) override;
    // Reads the seven rates and appends them to L as "23.00" (exempt "100.00").
    bool GetVAT(QStringList &L) override;
    // The header lines, each followed by CR LF.
    bool GetHeader(QString &lHeader) override;
    // The first 500 characters; "|", CR, LF and "#13#10" start a new line.
    bool SetHeader(const QString &lHeader) override;
    // Whether the driver offers the feature lOpt names (any case); nothing is sent.
    bool CheckOptions(const QString &lOpt) override;
    bool Login(const QString &lUserName, const QString &lName) override;
    bool LogoutExt(const QString &lUserName, const QString &lName) override;
    // A status query when no other exchange runs; the outcome is ignored and nothing raised.
    void Ping() override;
    bool CashIn(double lPrice) override;
    bool CashOut(double lPrice) override;
    // Pays out as CashOut does.
    bool CashBack(double lPrice) override;
    bool Cash(double &lPrice) override;
    // Of forDay when above 0, else of the device's current day.
    bool ReportDay(TDateTime forDay) override;
    // The whole month forMonth lies in; without one (0 or less), the month before this one.
    bool ReportMonthly(TDateTime forMonth) override;
    // lShort changes nothing.
    bool ReportByDate(bool lShort, TDateTime fromDate, TDateTime ToDate) override;

    // ---- Receipts and invoices (ZulFiscalPrinterNovitusXMLReceipts.cpp) -------------------

    // Opens a receipt (rates read first when rate A is not known); lBarCode and lVATID go with
    // its close.
    bool TransactionStart(const QString &lBarCode, const QString &lVATID) override;
    // Opens an invoice: the address lines (CR, LF, "|", "," between them) go as "klient" lines;
    // online, the first of them names the buyer at the close. lInvoiceType changes nothing.
    bool TransactionStartInvoice(const QString &lInvoiceNumber, const QString &lVATID, const QString &lBuyerAddress,
                                 const QString &lPaymentTerm, const QString &lPaymentForm, const QString &lBuyer,
                                 const QString &lSeller, int32_t lInvoiceType) override;
    // Cancels the open document; afterwards none is open.
    bool TransactionCancel() override;
    // lVAT is a letter ("a", "ptub") or a rate ("23", "zw") the device has; any other raises
    // "Drukarka nie obsługuje tej stawki VAT: " and lVAT, nothing sent. lDiscount 1 is a
    // discount, 2 a mark-up. lTotal, LP, lPKWiU and lDesc are not sent.
    bool TransactionLine(const QString &lName, double lQuantity, double lPrice, double lTotal, const QString &lVAT,
                         int32_t LP, const QString &lUnit, const QString &lPKWiU, int32_t lDiscount,
                         const QString &lDiscountName, double lDiscountValueProc, double lDiscountValue,
                         const QString &lDesc) override;
    // The device reports an open document; false, never raising, when it does not answer.
    bool InTransaction() override;
    // With lEndTransaction false only keeps its arguments for EndLinesAfterTransaction.
    // Otherwise: the payments of a receipt (card, cash, other; cash for the whole total when
    // none is given), the document discount, and the close with the buffered lines. The
    // discount percent goes with two decimals and the close's total is computed from that
    // same percent, so both sides agree. A refused payment or close cancels the document
    // before raising the refusal.
    bool TransactionEnd(double lTotal, double lPayG, double lPayC, double lPayO, const QString &lPayOName,
                        bool lEndTransaction, const QString &lDiscountName, double lDiscountProc,
                        double lDiscountValue) override;
    // Buffers a line for the close; nothing is sent.
    bool LineAfterTransaction(int32_t lID, const QString &lLine) override;
    // The close TransactionEnd kept, with the buffered lines.
    bool EndLinesAfterTransaction() override;
    // The last invoice number after an invoice; else the last receipt number (lForDay) or
    // the receipt count.
    bool LastDocNumber(int32_t &lNumber, bool lForDay) override;
    // "<last document number>/<today yyyy-MM-dd>/<receipt count>".
    bool LastDocIdn(QString &lNumber) override;
    // The last invoice number, or the receipt count.
    bool DocumentCount(int32_t &lCount, bool lInvoice) override;
    // The last exchange failed on the link or brought no readable reply.
    bool AnswerLost() const override;
    // False: the lines after a document go with its close.
    bool ClosesBeforeLinesAfter() const override { return false; }

private:
    // ---- Exchanges ---------------------------------------------------------------------------
    // One exchange under the busy flag; the outcome is recorded in LastErrorCode/LastErrorStr.
    TZulNovitusOutcome query(const QString &lElement, QStringView lAnswer,
                             TZulLinkBusy::Mode lMode = TZulLinkBusy::Mode::Wait);
    TZulNovitusOutcome command(const QString &lElement);
    // The command, raising its error.
    void run(const QString &lElement);
    // The query, raising its error; the answer belongs to the outcome.
    TZulNovitusOutcome ask(const QString &lElement, QStringView lAnswer);
    void record(const TZulNovitusOutcome &lOutcome);
    [[noreturn]] static void raise(const TZulNovitusOutcome &lOutcome);

    // ---- Connection steps ----------------------------------------------------------------
    // Two attempts, each logged.
    BluetoothOpening bluetoothOpening() const override;
    [[nodiscard]] bool greetDevice() override;
    // The clock query.
    [[nodiscard]] bool answersCheck() override;
    void forgetDocument() override;
    // Only a serial port (not an "@" name) gets a second chance.
    bool secondGreeting() const override;
    void readSetUp();
    void cancelOpenDocument(TZulNovitusDocument lOpen);
    [[nodiscard]] bool readVersion();
    [[nodiscard]] TZulNovitusOutcome readRates();
    // The open document, the fiscal flag and whether a header is programmed; with a header,
    // outcome holds the header query's answer.
    struct DeviceState
    {
        TZulNovitusOutcome outcome;
        TZulNovitusDocument document = TZulNovitusDocument::None;
        bool fiscal = false;
        bool header = false;
    };
    DeviceState readState();

    // ---- Receipt helpers ---------------------------------------------------------------------
    void ensureRates();
    int32_t rateSlot(const QString &lVAT) const;
    TZulNovitusDeviceInfo readDeviceInfo();
    // Cancels the document lInvoice names after lFailure and raises lFailure's text.
    [[noreturn]] void cancelAndRaise(const TZulNovitusOutcome &lFailure, bool lInvoice);

    TZulNovitusTransport fTransport;
    int32_t fMode = 0;
    // 0 no document open, 1 a receipt, 2 an invoice.
    int32_t fInTransaction = 0;
    // 0 the last document started was a receipt, 1 an invoice.
    int32_t fLastDocumentType = 0;
    bool fFiscalizationMode = false;

    // The close kept by TransactionEnd for EndLinesAfterTransaction.
    struct DeferredEnd
    {
        double total = 0;
        double cash = 0;
        double card = 0;
        double other = 0;
        QString otherName;
        QString discountName;
        double discountPercent = 0;
        double discountValue = 0;
    };
    DeferredEnd fDeferred;
    QList<TZulNovitusLine> fLines;
    QString fInvoiceBuyer;
    QString fLastBarCode;
    QString fLastVATID;
};
