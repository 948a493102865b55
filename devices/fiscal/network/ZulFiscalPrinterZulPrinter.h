// TZulFiscalPrinterZulPrinter: a fiscal printer that is another instance of this service,
// reached over TCP at its command server. Each operation becomes one line of the command
// language; the other instance drives its own printer and answers with one line.
#pragma once

#include "devices/fiscal/front/ZulFiscalPrinterBase.h"
#include "devices/fiscal/network/ZulResultCMD.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

class TZulFiscalPrinterZulPrinter : public TZulFiscalPrinterBase
{
public:
    // The login every instance of the service accepts from another.
    static constexpr const char *ServicePassword = "QormaTelix";
    // The longest wait for an answer, on the driver's clock, and the longest answer line.
    static constexpr int AnswerTimeoutMs = 10000;
    static constexpr int MaxAnswerBytes = 64 * 1024;
    // LastErrorCode of a connection that cannot be made.
    static constexpr int32_t ConnectErrorCode = 1;

    TZulFiscalPrinterZulPrinter(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol);
    // Disconnects.
    ~TZulFiscalPrinterZulPrinter() override;

    // Sends lLine as a command line (byte 1, the line in UTF-8, CR LF) and reads its one-line
    // answer; lRaw (when given) gets the answer line as it came, without its line end. Never
    // raises: a command that cannot be sent, an answer that does not come whole within
    // AnswerTimeoutMs and one that is no answer of the command language give the answer's
    // error text. After an answer that did not come whole the connection is closed, so that
    // a late answer can never pass for the answer to a later command.
    TResultCMD SendCommand(const QString &lLine, QString *lRaw = nullptr);

    // Every operation that sends a line raises ZulError with the answer's error text.

    // Connects to lIP:lPort, logs in and greets; the greeting's value is the version. False
    // with LastErrorCode 1 and the reason when the connection cannot be made. lCom is not used.
    bool Connect(const QString &lCom, const QString &lIP, uint16_t lPort, bool lAutoDisconnect) override;
    bool Connected() override;
    bool FastConnected() override;
    bool Disconnect() override;
    // lCode := 0; nothing is sent.
    bool DeviceStatusCode(int32_t &lCode) override;
    bool InFiscalization() override;
    // The line count is not sent.
    bool Feed(int32_t lLine) override;
    bool OpenDrawer() override;
    bool PaperFeed() override;
    bool Beep() override;
    // The other instance's clock; the current time when its text is no moment.
    bool GetDateTime(TDateTime &lDate) override;
    bool SetDateTime(TDateTime newDate) override;
    bool GetVersionName(QString &lName) override;
    bool GetVAT(QStringList &L) override;
    bool SetVAT(const QStringList &L) override;
    bool GetHeader(QString &lHeader) override;
    bool SetHeader(const QString &lHeader) override;
    bool GetFooter(QString &lFooter) override;
    bool SetFooter(const QString &lFooter) override;
    bool ChangeProtocolTo(const QString &lProtocol) override;
    bool CheckOptions(const QString &lOpt) override;
    // S taken as UTF-8 text and sent as a command line; lResult the answer line as it came
    // (empty when none came). False for an empty S. lCRC is not used.
    bool sendCMD(const QByteArray &S, bool lCRC, QString &lResult) override;
    bool TransactionStart(const QString &lBarCode, const QString &lVATID) override;
    bool TransactionStartInvoice(const QString &lInvoiceNumber, const QString &lVATID, const QString &lBuyerAddress,
                                 const QString &lPaymentTerm, const QString &lPaymentForm, const QString &lBuyer,
                                 const QString &lSeller, int32_t lInvoiceType) override;
    bool TransactionCancel() override;
    // LP is not sent.
    bool TransactionLine(const QString &lName, double lQuantity, double lPrice, double lTotal, const QString &lVAT,
                         int32_t LP, const QString &lUnit, const QString &lPKWiU, int32_t lDiscount,
                         const QString &lDiscountName, double lDiscountValueProc, double lDiscountValue,
                         const QString &lDesc) override;
    bool InTransaction() override;
    bool InvoiceComments(const QString &lComments) override;
    // The discount on the whole document goes as its kind (0 none, 1 percent, 2 value; the
    // value wins) and amount.
    bool TransactionEnd(double lTotal, double lPayG, double lPayC, double lPayO, const QString &lPayOName,
                        bool lEndTransaction, const QString &lDiscountName, double lDiscountProc,
                        double lDiscountValue) override;
    bool LineAfterTransaction(int32_t lID, const QString &lLine) override;
    bool EndLinesAfterTransaction() override;
    bool CheckTransactionItem(const QString &lName, const QString &lVAT, bool &lIsLocked) override;
    bool ReceiptCopy(bool lB) override;
    // 0 when the answer is no number; lForDay is not sent.
    bool LastDocNumber(int32_t &lNumber, bool lForDay) override;
    bool LastDocIdn(QString &lNumber) override;
    bool Login(const QString &lUserName, const QString &lName) override;
    bool LogoutExt(const QString &lUserName, const QString &lName) override;
    // An error answer is not raised.
    void Ping() override;
    bool CashIn(double lPrice) override;
    bool CashOut(double lPrice) override;
    bool CashBack(double lPrice) override;
    // lPrice is left as passed.
    bool Cash(double &lPrice) override;
    bool ReportCash() override;
    bool ReportDay(TDateTime forDay) override;
    // The month is not sent.
    bool ReportMonthly(TDateTime forMonth) override;
    bool ReportByDate(bool lShort, TDateTime fromDate, TDateTime ToDate) override;

    // 0 after a receipt's start, 1 after an invoice's.
    int32_t LastDocumentType() const { return fLastDocumentType; }

private:
    // SendCommand, raising the answer's error.
    TResultCMD run(const QString &lLine);
    // Collects one answer line on the driver's clock; false with what came when it did not
    // come whole.
    bool readAnswer(QByteArray &lLine);
    [[noreturn]] static void unsupported();

    int32_t fLastDocumentType = 0;
    int32_t fInTransaction = 0;
    // True while no command waits for its answer; false before Connect and after Disconnect.
    std::atomic<bool> fCanSendCommand{false};
};
