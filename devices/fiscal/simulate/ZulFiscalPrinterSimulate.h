// TZulFiscalPrinterSimulate: a fiscal-printer driver without a device, so that the whole
// service can run and be tried out with no printer attached. It answers every operation from
// a few fields in memory and writes what a printer would print, line by line, to the device
// log of its owner.
#pragma once

#include "devices/fiscal/front/ZulFiscalPrinterBase.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class TZulFiscalPrinterSimulate : public TZulFiscalPrinterBase
{
public:
    // A fresh simulated printer: not connected, named "ZulPrinter v2.0", header
    // "*** HEADER ***", footer "*** FOOTER ***", rates 23, 8 and 0, no cash, no document.
    TZulFiscalPrinterSimulate(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol);

    // Operations that need an open document raise "Należy być w transakcji by użyć tej
    // funkcji!" without one; those the simulation does not offer raise the bare
    // "Funkcja nie jest obsługiwana!". Every other operation answers true.

    // Protocol becomes "ZulSimulate"; COM, IP and Port the given ones.
    bool Connect(const QString &lCom, const QString &lIP, uint16_t lPort, bool lAutoDisconnect) override;
    bool Connected() override;
    bool FastConnected() override;
    bool Disconnect() override;
    // lCode is left as it is.
    bool DeviceStatusCode(int32_t &lCode) override;
    bool InFiscalization() override;
    // lLine + 1 empty lines; none for a negative lLine.
    bool Feed(int32_t lLine) override;
    bool OpenDrawer() override;
    bool PaperFeed() override;
    bool Beep() override;
    // The computer's clock; SetDateTime stores nothing.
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
    // Every option is supported.
    bool CheckOptions(const QString &lOpt) override;
    bool SetContext(const QString &lS) override;
    bool GetPLUMaxLen(int32_t &Len) override;
    bool GetPLU(const QString &lNumber, QStringList &lList) override;
    bool SetPLU(const QString &lNumber, const QStringList &lList) override;
    bool DelPLU(const QString &lNumber) override;
    bool GetUSER(const QString &lNumber, QStringList &lList) override;
    bool SetUSER(const QString &lNumber, const QStringList &lList) override;
    bool DelUSER(const QString &lNumber) override;
    bool GetGROUP(const QString &lNumber, QStringList &lList) override;
    bool SetGROUP(const QString &lNumber, const QStringList &lList) override;
    bool DelGROUP(const QString &lNumber) override;
    // Raises "Próba otwarcia transakcji w trakcie istniejącej transakcji!" while a document
    // is open; otherwise opens one and prints the header and the document's title.
    bool TransactionStart(const QString &lBarCode, const QString &lVATID) override;
    bool TransactionStartInvoice(const QString &lInvoiceNumber, const QString &lVATID, const QString &lBuyerAddress,
                                 const QString &lPaymentTerm, const QString &lPaymentForm, const QString &lBuyer,
                                 const QString &lSeller, int32_t lInvoiceType) override;
    // Closes the document without counting it; prints "PARAGON ANULOWANY" when one was open.
    bool TransactionCancel() override;
    // The name cut to MaxLenProductName, two blanks, then price, quantity and total.
    bool TransactionLine(const QString &lName, double lQuantity, double lPrice, double lTotal, const QString &lVAT,
                         int32_t LP, const QString &lUnit, const QString &lPKWiU, int32_t lDiscount,
                         const QString &lDiscountName, double lDiscountValueProc, double lDiscountValue,
                         const QString &lDesc) override;
    bool InTransaction() override;
    bool InvoiceComments(const QString &lComments) override;
    // With lEndTransaction prints the footer and closes and counts the document; without
    // it the document stays open. The amounts are not used.
    bool TransactionEnd(double lTotal, double lPayG, double lPayC, double lPayO, const QString &lPayOName,
                        bool lEndTransaction, const QString &lDiscountName, double lDiscountProc,
                        double lDiscountValue) override;
    // lID, ": " and the line, a leading "[DBLHEIGHT]" (any case) removed.
    bool LineAfterTransaction(int32_t lID, const QString &lLine) override;
    // Prints the footer, closes and counts the document.
    bool EndLinesAfterTransaction() override;
    bool CheckTransactionItem(const QString &lName, const QString &lVAT, bool &lIsLocked) override;
    bool ReceiptCopy(bool lB) override;
    // The number of documents closed so far.
    bool LastDocNumber(int32_t &lNumber, bool lForDay) override;
    // That number, "/" and today's date.
    bool LastDocIdn(QString &lNumber) override;
    void Ping() override;
    // Cash operations work with or without a document and print between header and footer.
    bool CashIn(double lPrice) override;
    bool CashOut(double lPrice) override;
    bool CashBack(double lPrice) override;
    bool Cash(double &lPrice) override;
    bool ReportCash() override;
    bool ReportDay(TDateTime forDay) override;
    bool ReportMonthly(TDateTime forMonth) override;
    bool ReportDayNoFiscal() override;
    bool ReportByDate(bool lShort, TDateTime fromDate, TDateTime ToDate) override;
    bool ReportComm() override;
    bool FormStart(int32_t fn, int32_t fh) override;
    bool FormLine(const QString &s1, int32_t fn, int32_t fl) override;
    bool FormEnd(int32_t fn) override;

private:
    void requireDocument() const;
    void openDocument(const QString &lTitle);
    void closeDocument();
    void cashOperation(const QString &lLabel, double lAmount);
    [[noreturn]] static void notOffered();

    bool fConnected = false;
    QString fName = QStringLiteral("ZulPrinter v2.0");
    QString fHeader = QStringLiteral("*** HEADER ***");
    QString fFooter = QStringLiteral("*** FOOTER ***");
    QStringList fVAT = {QStringLiteral("23"), QStringLiteral("8"), QStringLiteral("0")};
    double fCash = 0;
    int32_t fLastNumber = 0;
    bool fInTransaction = false;
};
