// TZulFiscalPrinterThermal: the driver of the printers that speak the Thermal command protocol
// (Posnet, Innova, Novitus, Emar and Elzab devices in their thermal mode). Every operation
// builds a command body, sends it framed (TZulThermalFrame) through one exchange
// (TZulThermalTransport) and, for a command, asks the ENQ status whether it was accepted and,
// when not, the device's error number.
#pragma once

#include "core/ZulCodePages.h"
#include "devices/fiscal/front/ZulFiscalLinkDriver.h"
#include "devices/ZulLinkBusy.h"
#include "devices/fiscal/thermal/ZulThermalTransport.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

class TZulPaymentSplit;

// The device state of the status reply 23.
struct TZulThermalState23
{
    // The seven rates as whole numbers (a rate text cut at its "." or ","); PTU[0] 0: not read.
    std::array<int32_t, 7> PTU{};
    int32_t PAR_NUM = 0;
    std::array<double, 7> TOT{};
    double CACH = 0;
    QString SERIAL;

    // Fills the record from the reply data of "23#s".
    void Read(const QString &lData);
};

class TZulFiscalPrinterThermal : public TZulFiscalLinkDriver
{
public:
    // The device family, from the protocol name (or the device's version text).
    enum class Family
    {
        Posnet = 0,
        Innova = 1,
        Novitus = 2,
        Emar = 3,
        Elzab = 4,
    };

    // A driver for AOwner speaking AProtocol ("Thermal", "Innova", "Novitus", "Elzab",
    // "Epson", "Emar"); it reads its replies itself. The family follows AProtocol at once and
    // is settled at Connect.
    TZulFiscalPrinterThermal(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol,
                             ZulLinkSerial *AOwnerSerial = nullptr);
    ~TZulFiscalPrinterThermal() override;

    Family ThermalMode() const { return fThermalMode; }
    // The family of a protocol name and a version text: Innova when either names it, then
    // Novitus, Emar, Elzab by the protocol name; Posnet otherwise.
    static Family FamilyOf(const QString &lProtocol, const QString &lVersion);

    // Every operation that sends something raises ZulError with LastErrorStr when the device
    // refuses (its error text, " Kod:" and the number; 254 when the number is unreadable),
    // does not answer its status byte or a query (998), or the link fails (998).

    // Connected (see TZulFiscalLinkDriver) asks ENQ; it never raises.

    // 0; 2 a device error (DLE bit 0); 5 (wins) DLE bit 1.
    bool DeviceStatusCode(int32_t &lCode) override;
    // ENQ bit 0.
    bool InFiscalization() override;
    // Feeds lLine lines (the low 8 bits); nothing for 0 or less.
    bool Feed(int32_t lLine) override;
    bool OpenDrawer() override;
    bool PaperFeed() override;
    bool Beep() override;
    // Year, month, day, hour, minute of the device; lDate unchanged when unreadable.
    bool GetDateTime(TDateTime &lDate) override;
    bool SetDateTime(TDateTime newDate) override;
    bool GetVersionName(QString &lName) override;
    // The seven rates as "23.00".
    bool GetVAT(QStringList &L) override;
    // Up to seven rates (0 or above) programmed with today's date; false for an empty list.
    bool SetVAT(const QStringList &L) override;
    // The header, each line ending in CR LF.
    bool GetHeader(QString &lHeader) override;
    // The first 500 characters, trimmed; "|" starts a new line.
    bool SetHeader(const QString &lHeader) override;
    // Nothing is sent; true.
    bool GetFooter(QString &lFooter) override;
    bool SetFooter(const QString &lFooter) override;
    // Only "posnet" (any case, blanks around) is accepted.
    bool ChangeProtocolTo(const QString &lProtocol) override;
    bool CheckOptions(const QString &lOpt) override;
    // The raw pass-through: a status query, a bell, a whole frame or a body (framed, with its
    // checksum when lCRC). The answer is waited for when the command has one ("#s", "#c",
    // "#g", "#u", "#v", "#n", "$g" as the command of the frame); lResult gets it raw.
    bool sendCMD(const QByteArray &S, bool lCRC, QString &lResult) override;

    bool TransactionStart(const QString &lBarCode, const QString &lVATID) override;
    bool TransactionStartInvoice(const QString &lInvoiceNumber, const QString &lVATID, const QString &lBuyerAddress,
                                 const QString &lPaymentTerm, const QString &lPaymentForm, const QString &lBuyer,
                                 const QString &lSeller, int32_t lInvoiceType) override;
    // Cancels the document the device has open (ENQ bit 1).
    bool TransactionCancel() override;
    bool TransactionLine(const QString &lName, double lQuantity, double lPrice, double lTotal, const QString &lVAT,
                         int32_t LP, const QString &lUnit, const QString &lPKWiU, int32_t lDiscount,
                         const QString &lDiscountName, double lDiscountValueProc, double lDiscountValue,
                         const QString &lDesc) override;
    // ENQ bit 1.
    bool InTransaction() override;
    bool InvoiceComments(const QString &lComments) override;
    // Closes the document: "$e" cash only, "$x" with a card, "$y" with another payment or
    // when the document stays open for lines after it. The cash is the total less the
    // discount when no payment is given; the change never goes below 0.
    bool TransactionEnd(double lTotal, double lPayG, double lPayC, double lPayO, const QString &lPayOName,
                        bool lEndTransaction, const QString &lDiscountName, double lDiscountProc,
                        double lDiscountValue) override;
    bool LineAfterTransaction(int32_t lID, const QString &lLine) override;
    bool EndLinesAfterTransaction() override;
    bool CheckTransactionItem(const QString &lName, const QString &lVAT, bool &lIsLocked) override;
    bool ReceiptCopy(bool lB) override;
    bool LastDocNumber(int32_t &lNumber, bool lForDay) override;
    // "<receipt counter>/<today yyyy-MM-dd>/<last document number>".
    bool LastDocIdn(QString &lNumber) override;
    // The last document number, which receipts and invoices both raise.
    bool DocumentCount(int32_t &lCount, bool lInvoice) override;
    // The last exchange failed on the link, or its status or reply did not come.
    bool AnswerLost() const override;
    bool Login(const QString &lUserName, const QString &lName) override;
    bool LogoutExt(const QString &lUserName, const QString &lName) override;
    // An ENQ when no other exchange runs; nothing raised.
    void Ping() override;
    bool CashIn(double lPrice) override;
    bool CashOut(double lPrice) override;
    bool CashBack(double lPrice) override;
    // The cash in the drawer as the device reports it (status 23).
    bool Cash(double &lPrice) override;
    bool ReportCash() override;
    // Of forDay; the plain daily report when forDay is 0 or less.
    bool ReportDay(TDateTime forDay) override;
    bool ReportMonthly(TDateTime forMonth) override;
    bool ReportByDate(bool lShort, TDateTime fromDate, TDateTime ToDate) override;
    bool FormPrint(const QString &S) override;
    bool FormStart(int32_t fn, int32_t fh) override;
    bool FormLine(const QString &s1, int32_t fn, int32_t fl) override;
    bool FormEnd(int32_t fn) override;

private:
    // ---- Exchanges (ZulFiscalPrinterThermal.cpp) -----------------------------------------
    // The body framed (with its checksum when lCRC) and exchanged; with lCheck the ENQ status
    // judges the command and a refusal's error number is read. The outcome is in
    // LastErrorCode/LastErrorStr; the reply bytes are returned.
    QByteArray send(const QString &lBody, TZulThermalTransport::Expect lExpect, bool lCRC, bool lCheck);
    // The same for bytes sent as they are (a status query, the bell, a whole frame).
    QByteArray sendBytes(const QByteArray &lBytes, TZulThermalTransport::Expect lExpect, bool lCRC, bool lCheck);
    // The command with its checksum, raising its error.
    void run(const QString &lBody);
    // The query with its checksum (lCRC), raising its error; the reply data.
    QString ask(const QString &lBody, bool lCRC = true);
    // A status byte; none (with the error recorded) when none came.
    std::optional<uint8_t> status(char lQuery);
    // A status byte, raising when none came.
    uint8_t statusByte(char lQuery);
    // The error number after a refused command; 254 (lCRC) or 0 when the printer gives none.
    // With lCRC, none when its answer cannot be read (lUnread then says why); without, 0 when
    // no reply came and 254 for one that is no number.
    std::optional<int32_t> errorNumber(bool lCRC, QString &lUnread);
    void fail(int32_t lCode, const QString &lText);
    [[noreturn]] void raise() const;
    // Raises "#E<code>#<text>" when the last exchange failed (receipt and invoice start).
    void raiseStartError() const;
    QByteArray encode(const QString &lBody) const;
    QString decode(const QByteArray &lBytes) const;
    TZulCodePage codePage() const;

    // ---- Connection steps ----------------------------------------------------------------
    [[nodiscard]] bool greetDevice() override;
    // A status byte other than 0 answers ENQ.
    [[nodiscard]] bool answersCheck() override;
    // Its own settings and fall-backs: the default settings when none were given, RS-485 on
    // before the second attempt, XON/XOFF before the third.
    [[nodiscard]] bool openSerialLink() override;
    [[nodiscard]] bool reopenSerial(int lAttempt);
    [[nodiscard]] bool probe();
    [[nodiscard]] bool settle();
    void setSerialCodes(int32_t lBaud, bool lRS485, int32_t lStream);

    // ---- Document helpers (ZulFiscalPrinterThermalReceipts.cpp) --------------------------
    // Status 23 into fStan23: false with the error recorded, or raising.
    [[nodiscard]] bool loadState23();
    void readState23();
    // Status 23 when rate A is not known yet, raising "#E<code>#<text>".
    void ensureState23();
    // The body of a document close.
    QString closeBody(const TZulPaymentSplit &lSplit, const QString &lOtherName, bool lEnd, double lDiscountProc,
                      double lDiscountValue) const;
    QString rateLetter(const QString &lVAT, bool lLettersToo) const;
    QString periodicReport(TDateTime lFrom, TDateTime lTo, int32_t lType) const;

    TZulThermalTransport fTransport;
    Family fThermalMode = Family::Posnet;
    int32_t fLastDocumentType = 0;
    int32_t fLP = 1;
    TZulThermalState23 fStan23;
};
