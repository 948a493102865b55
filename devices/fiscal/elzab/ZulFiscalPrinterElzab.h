// TZulFiscalPrinterElzab: the driver of Elzab fiscal printers in their own protocol. The
// printer maker's library elzabdr owns the serial link and speaks to the printer; the driver
// maps the front's operations onto the library's functions: the port, amounts in hundredths,
// the rate numbers, the payments of a receipt, the buyer's address of an invoice and the
// error texts.
#pragma once

#include "devices/fiscal/elzab/ZulElzabLibrary.h"
#include "devices/fiscal/front/ZulFiscalPrinterBase.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class TZulFiscalPrinterElzab : public TZulFiscalPrinterBase
{
public:
    // The driver's own error: a discount on the whole document, which the library cannot give.
    static constexpr int32_t ErrDocumentDiscount = 994;
    // The library or one of its functions cannot be loaded.
    static constexpr int32_t ErrLibrary = 1;
    // Room the library gives an invoice's buyer address: at most this many characters, in at
    // most AddressLines lines.
    static constexpr int AddressLength = 120;
    static constexpr int AddressLines = 6;

    // A driver for AOwner using the library lLibrary (a file path or a bare name the system
    // looks up; elzabdr when empty). The library is loaded at the first call.
    TZulFiscalPrinterElzab(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol,
                           const QString &lLibrary = QString());
    // Disconnects first, ignoring any error.
    ~TZulFiscalPrinterElzab() override;

    // An operation marked "raises" stores a library error code above 0 in LastErrorCode and
    // raises ZulError with the library's message, " Kod:" and the code.

    // Opens port n of "COMn" at 9600 baud (one retry after 200 ms) and reads the device name,
    // clock and rates; false with the library's code in LastErrorCode when the port stays
    // closed or the name cannot be read. lIP and lPort are not used.
    bool Connect(const QString &lCom, const QString &lIP, uint16_t lPort, bool lAutoDisconnect) override;
    bool Connected() override;
    bool FastConnected() override;
    // Closes the port. The library keeps one port per process: a driver whose port a newer
    // driver has taken over leaves it open.
    bool Disconnect() override;
    // lCode stays as passed.
    bool DeviceStatusCode(int32_t &lCode) override;
    bool InFiscalization() override;
    bool Feed(int32_t lLine) override;
    bool OpenDrawer() override;
    bool PaperFeed() override;
    // False: the library has no beeper call.
    bool Beep() override;
    // False with lDate 0 when the library answers with a negative result.
    bool GetDateTime(TDateTime &lDate) override;
    // Sets the hour and minute of newDate; the date is not changed.
    bool SetDateTime(TDateTime newDate) override;
    // The library's version until the device name is read, then the device name.
    bool GetVersionName(QString &lName) override;
    // Appends the seven rates A to G as "23.00" texts (10000 stands for "zw").
    bool GetVAT(QStringList &L) override;
    // Rates A to G from the items of L in percent; a position L lacks is set exempt.
    bool SetVAT(const QStringList &L) override;
    bool CheckOptions(const QString &lOpt) override;
    bool TransactionStart(const QString &lBarCode, const QString &lVATID) override;
    // The buyer's address is cut into lines at "|"; the buyer, seller, payment form and term
    // and the invoice type are not passed.
    bool TransactionStartInvoice(const QString &lInvoiceNumber, const QString &lVATID, const QString &lBuyerAddress,
                                 const QString &lPaymentTerm, const QString &lPaymentForm, const QString &lBuyer,
                                 const QString &lSeller, int32_t lInvoiceType) override;
    bool TransactionCancel() override;
    // Raises "Drukarka nie obsługuje tej stawki VAT: " and lVAT for a rate the printer lacks.
    // A line discount lowers the unit price; a surcharge is not applied.
    bool TransactionLine(const QString &lName, double lQuantity, double lPrice, double lTotal, const QString &lVAT,
                         int32_t LP, const QString &lUnit, const QString &lPKWiU, int32_t lDiscount,
                         const QString &lDiscountName, double lDiscountValueProc, double lDiscountValue,
                         const QString &lDesc) override;
    bool InTransaction() override;
    bool InvoiceComments(const QString &lComments) override;
    // Pays cash, card and the named other payment; without any payment the whole total in
    // cash. A discount on the whole document cancels the receipt and raises 994.
    bool TransactionEnd(double lTotal, double lPayG, double lPayC, double lPayO, const QString &lPayOName,
                        bool lEndTransaction, const QString &lDiscountName, double lDiscountProc,
                        double lDiscountValue) override;
    bool LineAfterTransaction(int32_t lID, const QString &lLine) override;
    bool EndLinesAfterTransaction() override;
    bool CheckTransactionItem(const QString &lName, const QString &lVAT, bool &lIsLocked) override;
    // False: the library prints no copies.
    bool ReceiptCopy(bool lB) override;
    bool LastDocNumber(int32_t &lNumber, bool lForDay) override;
    // The receipt number, "/" and the printer's date in the process date format.
    bool LastDocIdn(QString &lNumber) override;
    void Ping() override;
    bool ReportDay(TDateTime forDay) override;
    bool ReportMonthly(TDateTime forMonth) override;
    bool ReportByDate(bool lShort, TDateTime fromDate, TDateTime ToDate) override;

    // The error text of a library code: its message, " Kod:" and the code.
    QString ErrorText(int32_t lCode);

private:
    // Loads the library; raises ErrLibrary with its name when it cannot be loaded.
    void requireLibrary();
    // The library's function lName; raises ErrLibrary when it is missing.
    template <typename Fn>
    Fn function(const char *lName);
    // Calls lName with args; a code above 0 raises. Returns the code.
    template <typename Fn, typename... Args>
    int32_t call(const char *lName, Args... args);
    // Calls lName with args and returns the code; never raises for the code.
    template <typename Fn, typename... Args>
    int32_t callQuiet(const char *lName, Args... args);
    [[noreturn]] void raise(int32_t lCode);
    [[noreturn]] void raise(int32_t lCode, const QString &lText);
    // The text's bytes for the library: the driver's code page, then Windows-1250.
    QByteArray onDevice(const QString &lText) const;
    bool openPort();
    void readRates();
    // Cancels what the library holds of a document, ignoring its failures.
    void eraseDocument();
    int32_t rateNumber(const QString &lVAT) const;
    // Whole hundredths of a money amount, whole ten-thousandths of a quantity; raises for a
    // value the library's integers cannot carry.
    static int32_t hundredths(double lValue);
    static int32_t tenThousandths(double lQuantity);
    void restartKeepAlive();

    TZulElzabLibrary fLibrary;
    int32_t fInTransaction = 0;  // 0 no document, 1 receipt, 2 invoice
    bool fConnected = false;
};
