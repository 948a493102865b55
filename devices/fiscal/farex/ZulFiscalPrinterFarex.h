// TZulFiscalPrinterFarex: the driver of Farex fiscal printers. Every device action is one call
// of the printer maker's library fprnuser, loaded at run time; the driver reads the status, rate
// and result records the library fills and turns them into the front's operations.
#pragma once

#include "devices/fiscal/front/ZulFiscalPrinterBase.h"

#include <QByteArray>
#include <QLibrary>
#include <QString>

#include <cstdint>

// The result record every library call fills: P0 the status (negative: an error class -1 to
// -6), P1 the error number within the class.
struct TReturnValues
{
    int32_t P0 = 0;
    int32_t P1 = 0;
    int32_t P2 = 0;
    int32_t P3 = 0;
    int32_t P4 = 0;
    int32_t P5 = 0;
    int32_t P6 = 0;
};
static_assert(sizeof(TReturnValues) == 28);

class TZulFiscalPrinterFarex : public TZulFiscalPrinterBase
{
public:
    // The library loaded when the settings name none.
    static constexpr const char *DefaultLibrary = "fprnuser";
    // The driver's own error codes.
    static constexpr int32_t ErrReceiptOpen = 101;      // "Paragon niezamknięty"
    static constexpr int32_t ErrAlreadyOpen = 105;      // "Paragon jest już otwarty"
    static constexpr int32_t ErrEmptyName = 106;        // "Nazwa towaru nie może być pusta"
    static constexpr int32_t ErrPaymentTooLow = 108;    // "Wpłata nie może być mniejsza niż wartość paragonu"
    static constexpr int32_t ErrBadReply = 200;         // a status or rate reply too short or not "O0"
    static constexpr int32_t ErrNoReceiptDiscount = 201;
    static constexpr int32_t ErrLibrary = 1;            // the library cannot be loaded

    // A driver for AOwner using the library lLibrary (a file path or a bare name the system
    // looks up; DefaultLibrary when empty). The library is loaded at Connect.
    TZulFiscalPrinterFarex(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol,
                           const QString &lLibrary = QString());
    // Disconnects first, ignoring any error.
    ~TZulFiscalPrinterFarex() override;

    // Every operation that talks to the printer raises ZulError with LastErrorStr when the
    // printer answers with an error ("Błąd drukari fiskalnej: Kod - ..."), or with the driver's
    // own error text and code listed above.

    // Loads the library (failing: LastErrorCode 1, raises "Nie można załadować biblioteki "
    // and the library's name), opens the port (lCom, 9600 baud, one retry; false without an
    // error when it stays closed), then reads the status, cancels an open receipt and reads
    // the rates. lIP and lPort are not used.
    bool Connect(const QString &lCom, const QString &lIP, uint16_t lPort, bool lAutoDisconnect) override;
    bool Connected() override;
    bool FastConnected() override;
    // Closes the port; true when the library closed it. The library keeps one port per process:
    // a driver whose port a newer driver has taken over leaves it open and answers true.
    bool Disconnect() override;
    // lCode := 0.
    bool DeviceStatusCode(int32_t &lCode) override;
    bool InFiscalization() override;
    bool OpenDrawer() override;
    // False: the printer has no beeper call.
    bool Beep() override;
    bool GetDateTime(TDateTime &lDate) override;
    bool GetVersionName(QString &lName) override;
    // Appends the seven rates A to G as "23.00" texts.
    bool GetVAT(QStringList &L) override;
    bool CheckOptions(const QString &lOpt) override;
    bool TransactionStart(const QString &lBarCode, const QString &lVATID) override;
    // Cancels the open receipt; true at once when none is open.
    bool TransactionCancel() override;
    // Raises "Drukarka nie obsługuje tej stawki VAT: " and lVAT for a rate the printer lacks or
    // a text that names no rate, and "Nieprawidłowa ilość: " and the quantity for a quantity
    // not above 0.
    bool TransactionLine(const QString &lName, double lQuantity, double lPrice, double lTotal, const QString &lVAT,
                         int32_t LP, const QString &lUnit, const QString &lPKWiU, int32_t lDiscount,
                         const QString &lDiscountName, double lDiscountValueProc, double lDiscountValue,
                         const QString &lDesc) override;
    bool InTransaction() override;
    // Pays each amount above 0 as given (card, other, then cash); with none, the whole total
    // in cash. Payments summing to less than lTotal raise 108 and cancel the receipt.
    bool TransactionEnd(double lTotal, double lPayG, double lPayC, double lPayO, const QString &lPayOName,
                        bool lEndTransaction, const QString &lDiscountName, double lDiscountProc,
                        double lDiscountValue) override;
    bool LineAfterTransaction(int32_t lID, const QString &lLine) override;
    bool EndLinesAfterTransaction() override;
    bool CheckTransactionItem(const QString &lName, const QString &lVAT, bool &lIsLocked) override;
    bool LastDocNumber(int32_t &lNumber, bool lForDay) override;
    // The receipt number, "/" and the printer's date in the process date format.
    bool LastDocIdn(QString &lNumber) override;
    void Ping() override;
    bool CashIn(double lPrice) override;
    bool CashOut(double lPrice) override;
    bool CashBack(double lPrice) override;
    bool Cash(double &lPrice) override;
    bool ReportCash() override;
    bool ReportDay(TDateTime forDay) override;
    bool ReportMonthly(TDateTime forMonth) override;
    bool ReportByDate(bool lShort, TDateTime fromDate, TDateTime ToDate) override;

    // The name of the last library function called ("cmSoftwareStatus", ...).
    const QString &LastCommand() const { return fLastCommand; }

private:
    template <typename Fn>
    Fn resolve(const char *lName);
    class DeviceText;
    // The printer's bytes of a text argument: the code page the driver is set to, then
    // Windows-1250. Numbers and ready bytes pass as they are.
    DeviceText onDevice(const QString &lText) const;
    template <typename T>
    static T onDevice(T lValue)
    {
        return lValue;
    }
    // Calls the library function lName with args, every text argument in the printer's code
    // page (the one place the driver converts text); a negative status raises the device's
    // error, cancelling the receipt first when lInReceipt.
    template <typename Fn, typename... Args>
    void call(const char *lName, bool lInReceipt, Args... args);
    void loadLibrary();
    [[noreturn]] void raise(int32_t lCode, const QString &lText);
    [[noreturn]] void raiseDeviceError(bool lInReceipt);
    // The reply bytes of the last call.
    QByteArray reply() const;
    void readSoftwareStatus();
    void readHardwareStatus();
    void readRates();
    void refuseWhileReceiptOpen();
    int32_t rateIndex(const QString &lVAT) const;
    void pay(int32_t lKind, const QString &lName, double lAmount);

    QLibrary fLibrary;
    QByteArray fBuffer;
    int32_t fBufLen = 0;
    TReturnValues fResult;
    QString flastPrinterName;
    TDateTime flastPrinterDateTime = 0;
    int64_t flastPrinterParagonID = 0;
    bool flastPrinterOpenParagon = false;
    bool flastPrinterTrybFiskalny = false;
    QString fLastCommand;
    QString fBarCode;
    int64_t fSuma = 0;  // 1/10000
    bool fConnected = false;
};
