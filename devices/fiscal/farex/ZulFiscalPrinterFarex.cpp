// TZulFiscalPrinterFarex: Farex printers through the maker's library, one call per action.
#include "devices/fiscal/farex/ZulFiscalPrinterFarex.h"

#include "core/ZulError.h"
#include "devices/fiscal/farex/ZulFarexErrors.h"
#include "devices/fiscal/front/ZulFiscalAmounts.h"
#include "devices/fiscal/front/ZulLineAdjustment.h"
#include "devices/fiscal/front/ZulPaymentSplit.h"
#include "devices/fiscal/front/ZulFiscalDriverRegistry.h"
#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <atomic>
#include <cmath>

namespace {

constexpr int32_t kBufferSize = 1024;

// The maker's library keeps one port for the whole process. The driver that opened it last
// holds it; a driver replaced by a newer one must not close the port under its successor.
std::atomic<const void *> gPortHolder{nullptr};

using TOpenFPrn = int32_t (*)(const char *, int32_t);
using TCloseFPrn = int32_t (*)();
using TNoArgs = void (*)(TReturnValues *, char *, int32_t *);
using TAmount = void (*)(TReturnValues *, double, char *, int32_t *);
using TText = void (*)(TReturnValues *, const char *, char *, int32_t *);
using TSaleItem = void (*)(TReturnValues *, double, const char *, double, const char *, const char *, int32_t,
                           int32_t, int32_t, char *, int32_t *);
using TPayment = void (*)(TReturnValues *, int32_t, const char *, double, char *, int32_t *);
using TMonthly = void (*)(TReturnValues *, int32_t, int32_t, int32_t, char *, int32_t *);
using TByDate = void (*)(TReturnValues *, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, char *,
                         int32_t *);

// Bytes from..to (1-based, inclusive) of a reply as Latin-1 text.
QString bytes(const QByteArray &reply, int from, int to)
{
    return QString::fromLatin1(reply.mid(from - 1, to - from + 1));
}

// A decimal number of the reply; 0 when it is none.
int64_t number(const QByteArray &reply, int from, int to)
{
    bool ok = false;
    const int64_t value = bytes(reply, from, to).trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// A clock field of the software status: all digits, or a conversion error.
int digits(const QByteArray &reply, int from, int to)
{
    const QString field = bytes(reply, from, to);
    bool ok = false;
    const int value = field.toInt(&ok);
    for (const QChar c : field)
        ok = ok && c.isDigit();
    if (!ok)
        throw ZulError(QStringLiteral("'%1' is not a valid integer value").arg(field));
    return value;
}

bool validReply(const QByteArray &reply, int minLength)
{
    return reply.size() >= minLength && reply.startsWith("O0");
}

}  // namespace

TZulFiscalPrinterFarex::TZulFiscalPrinterFarex(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol,
                                               const QString &lLibrary)
    : TZulFiscalPrinterBase(AOwner, AProtocol)
    , fLibrary(lLibrary.trimmed().isEmpty() ? QString::fromLatin1(DefaultLibrary) : lLibrary.trimmed())
{
}

TZulFiscalPrinterFarex::~TZulFiscalPrinterFarex()
{
    try {
        static_cast<void>(Disconnect());
    } catch (const std::exception &) {
        // Nothing to report to while going away.
    }
}

// ---- Library calls -------------------------------------------------------------------------------

void TZulFiscalPrinterFarex::loadLibrary()
{
    if (fLibrary.isLoaded() || fLibrary.load())
        return;
    raise(ErrLibrary, TTL(QStringLiteral("Nie można załadować biblioteki ")) + fLibrary.fileName());
}

template <typename Fn>
Fn TZulFiscalPrinterFarex::resolve(const char *lName)
{
    loadLibrary();
    const auto fn = reinterpret_cast<Fn>(fLibrary.resolve(lName));
    if (!fn)
        raise(ErrLibrary, TTL(QStringLiteral("Nie można załadować biblioteki ")) + fLibrary.fileName() + QLatin1Char(':')
                              + QLatin1String(lName));
    return fn;
}

// A text argument in the printer's code page, alive until the library call returns.
class TZulFiscalPrinterFarex::DeviceText
{
public:
    explicit DeviceText(QByteArray lBytes) : fBytes(std::move(lBytes)) {}
    operator const char *() const { return fBytes.constData(); }

private:
    QByteArray fBytes;
};

TZulFiscalPrinterFarex::DeviceText TZulFiscalPrinterFarex::onDevice(const QString &lText) const
{
    return DeviceText(S2A(ConvertCharSet(lText)));
}

template <typename Fn, typename... Args>
void TZulFiscalPrinterFarex::call(const char *lName, bool lInReceipt, Args... args)
{
    const Fn fn = resolve<Fn>(lName);
    fPingStep = fPingInterval;
    fBuffer = QByteArray(kBufferSize, '\0');
    fBufLen = kBufferSize;
    fLastCommand = QLatin1String(lName);
    TReturnValues result;
    fn(&result, onDevice(args)..., fBuffer.data(), &fBufLen);
    fResult = result;
    if (fResult.P0 < 0)
        raiseDeviceError(lInReceipt);
}

QByteArray TZulFiscalPrinterFarex::reply() const
{
    // The library reports the length it wrote; never read past the buffer.
    return fBuffer.left(qBound(0, fBufLen, static_cast<int32_t>(fBuffer.size())));
}

void TZulFiscalPrinterFarex::raise(int32_t lCode, const QString &lText)
{
    SetLastError(lCode, lText);
    throw ZulError(lText);
}

void TZulFiscalPrinterFarex::raiseDeviceError(bool lInReceipt)
{
    const QString text = TTL(QStringLiteral("Błąd drukari fiskalnej: Kod - ")) + QString::number(fResult.P1)
                         + QStringLiteral(", Treść: ") + TZulFarexErrors::Message(fResult.P0, fResult.P1);
    if (lInReceipt) {
        try {
            static_cast<void>(TransactionCancel());
        } catch (const std::exception &) {
            // The device error is what the caller needs to see.
        }
    }
    raise(1, text);
}

// ---- Status and rates ----------------------------------------------------------------------------

void TZulFiscalPrinterFarex::readSoftwareStatus()
{
    if (fLastCommand == QLatin1String("cmSoftwareStatus"))
        readHardwareStatus();
    call<TNoArgs>("cmSoftwareStatus", false);
    if (reply().size() < 10) {
        readHardwareStatus();
        call<TNoArgs>("cmSoftwareStatus", false);
        fLastCommand = QStringLiteral("cmHardwareStatus");
    }
    const QByteArray r = reply();
    if (!validReply(r, 48))
        raise(ErrBadReply, TTL(QStringLiteral("Błąd drukarki: Drukarka zwróciła nieprawidłowe dane. Spróbuj ponownie")));
    flastPrinterName = QStringLiteral("Farex v") + bytes(r, 44, 47);
    const QDate day(digits(r, 7, 10), digits(r, 5, 6), digits(r, 3, 4));
    const QTime time(digits(r, 11, 12), digits(r, 13, 14), digits(r, 15, 16));
    if (!day.isValid() || !time.isValid())
        throw ZulError(QStringLiteral("'%1' is not a valid date and time").arg(bytes(r, 3, 16)));
    flastPrinterDateTime = QDateTimeToDateTime(QDateTime(day, time));
    flastPrinterParagonID = number(r, 17, 22);
    flastPrinterOpenParagon = r.at(34) == '1';
}

void TZulFiscalPrinterFarex::readHardwareStatus()
{
    if (fLastCommand == QLatin1String("cmHardwareStatus"))
        readSoftwareStatus();
    call<TNoArgs>("cmHardwareStatus", false);
    const QByteArray r = reply();
    if (!validReply(r, 62))
        raise(ErrBadReply, TTL(QStringLiteral("Błąd drukarki: Drukarka zwróciła nieprawidłowe dane. Spróbuj ponownie")));
    flastPrinterTrybFiskalny = r.at(25) == '0';
}

void TZulFiscalPrinterFarex::readRates()
{
    call<TNoArgs>("cmUploadTaxRate", false);
    const QByteArray r = reply();
    // The seventh group ends at byte 30; a shorter reply leaves the last rates 0.
    if (!validReply(r, 27))
        raise(ErrBadReply, TTL(QStringLiteral("Błąd drukarki: Drukarka zwróciła nieprawidłowe dane. Spróbuj ponownie")));
    int32_t *slots[] = {&fVATRates.PTU_A, &fVATRates.PTU_B, &fVATRates.PTU_C, &fVATRates.PTU_D,
                        &fVATRates.PTU_E, &fVATRates.PTU_F, &fVATRates.PTU_G};
    for (int i = 0; i < 7; ++i)
        *slots[i] = static_cast<int32_t>(number(r, 3 + 4 * i, 6 + 4 * i));
}

void TZulFiscalPrinterFarex::refuseWhileReceiptOpen()
{
    if (InTransaction())
        raise(ErrReceiptOpen, TTL(QStringLiteral("Paragon niezamknięty")));
}

// ---- Connection ----------------------------------------------------------------------------------

bool TZulFiscalPrinterFarex::Connect(const QString &lCom, const QString &, uint16_t, bool lAutoDisconnect)
{
    if (fConnected && !lAutoDisconnect)
        return true;
    // Take over a port another driver left open, so that this one closes and reopens it.
    loadLibrary();
    gPortHolder.store(this);
    try {
        static_cast<void>(Disconnect());
    } catch (const std::exception &) {
        // A port that will not close is opened again below.
    }
    fCOM = lCom.toUpper();
    fVersion = QStringLiteral("0");
    ClearLastError();
    fConnected = false;

    const auto open = resolve<TOpenFPrn>("OpenFPrn");
    const QByteArray port = S2A(fCOM.trimmed());
    fConnected = open(port.constData(), 9600) == 0 || open(port.constData(), 9600) == 0;
    if (!fConnected)
        return false;
    gPortHolder.store(this);

    readSoftwareStatus();
    fVersion = flastPrinterName;
    LowLog(QStringLiteral("  Name:") + flastPrinterName);
    LowLog(QStringLiteral("  Date:") + DateTimeToStr(flastPrinterDateTime));
    static_cast<void>(TransactionCancel());
    readRates();
    return fConnected;
}

bool TZulFiscalPrinterFarex::Connected()
{
    return fConnected;
}

bool TZulFiscalPrinterFarex::FastConnected()
{
    return fConnected;
}

bool TZulFiscalPrinterFarex::Disconnect()
{
    const void *holder = gPortHolder.load();
    if (!fLibrary.isLoaded() || (holder != nullptr && holder != this)) {
        fConnected = false;  // the port, if open, is another driver's
        return true;
    }
    const bool closed = resolve<TCloseFPrn>("CloseFPrn")() == 0;
    fConnected = !closed;
    if (closed)
        gPortHolder.compare_exchange_strong(holder, nullptr);
    return closed;
}

// ---- Device state --------------------------------------------------------------------------------

bool TZulFiscalPrinterFarex::DeviceStatusCode(int32_t &lCode)
{
    lCode = 0;
    return true;
}

bool TZulFiscalPrinterFarex::InFiscalization()
{
    readHardwareStatus();
    return flastPrinterTrybFiskalny;
}

bool TZulFiscalPrinterFarex::OpenDrawer()
{
    readSoftwareStatus();
    call<TNoArgs>("cmOpenDrawer", false);
    return true;
}

bool TZulFiscalPrinterFarex::Beep()
{
    return false;
}

bool TZulFiscalPrinterFarex::GetDateTime(TDateTime &lDate)
{
    readSoftwareStatus();
    lDate = flastPrinterDateTime;
    return true;
}

bool TZulFiscalPrinterFarex::GetVersionName(QString &lName)
{
    return AnswerVersion(lName);
}

bool TZulFiscalPrinterFarex::GetVAT(QStringList &L)
{
    return AnswerVATRates(L);
}

bool TZulFiscalPrinterFarex::CheckOptions(const QString &lOpt)
{
    static const QStringList supported = {
        QStringLiteral("receipt"),     QStringLiteral("printerdevice"), QStringLiteral("intransaction"),
        QStringLiteral("connected"),   QStringLiteral("item"),          QStringLiteral("roolback"),
        QStringLiteral("commit"),      QStringLiteral("drawer"),        QStringLiteral("reportday"),
        QStringLiteral("reportmonth"), QStringLiteral("getlastdocid"),  QStringLiteral("getdatetime"),
    };
    return supported.contains(lOpt.toLower());
}

bool TZulFiscalPrinterFarex::InTransaction()
{
    readSoftwareStatus();
    return flastPrinterOpenParagon;
}

bool TZulFiscalPrinterFarex::LastDocNumber(int32_t &lNumber, bool)
{
    readSoftwareStatus();
    lNumber = static_cast<int32_t>(flastPrinterParagonID);
    return true;
}

bool TZulFiscalPrinterFarex::LastDocIdn(QString &lNumber)
{
    readSoftwareStatus();
    lNumber = QString::number(flastPrinterParagonID) + QLatin1Char('/') + DateToStr(flastPrinterDateTime);
    return true;
}

void TZulFiscalPrinterFarex::Ping()
{
    readSoftwareStatus();
}

// ---- Receipt -------------------------------------------------------------------------------------

bool TZulFiscalPrinterFarex::TransactionStart(const QString &lBarCode, const QString &lVATID)
{
    if (InTransaction())
        raise(ErrAlreadyOpen, TTL(QStringLiteral("Paragon jest już otwarty")));
    fBarCode = lBarCode;
    fVATID = lVATID;
    fSuma = 0;
    return true;
}

bool TZulFiscalPrinterFarex::TransactionCancel()
{
    if (!InTransaction())
        return true;
    const QByteArray empty;
    call<TText>("cmReceiptCancel", false, empty.constData());
    return true;
}

// 1 to 7 for the rate slot lVAT names, by letter or by value; 0 when the printer has no such
// rate or lVAT names none (a text that is no number must not match an empty 0 % slot).
int32_t TZulFiscalPrinterFarex::rateIndex(const QString &lVAT) const
{
    const QString vat = lVAT.trimmed().toLower();
    static const QString letters = QStringLiteral("abcdefg");
    for (int i = 0; i < letters.size(); ++i) {
        if (vat == letters.at(i) || vat == QStringLiteral("ptu") + letters.at(i))
            return i + 1;
    }
    int64_t rate = 0;
    if (vat.startsWith(QStringLiteral("zw"))) {
        rate = 10000;
    } else {
        constexpr int32_t notANumber = -1;
        const int32_t value = TZulFiscalPrinterUtils::StrToIntD(vat, notANumber);
        if (value == notANumber || value < 0)
            return 0;
        rate = int64_t(value) * 100;
    }
    const int32_t slots[] = {fVATRates.PTU_A, fVATRates.PTU_B, fVATRates.PTU_C, fVATRates.PTU_D,
                             fVATRates.PTU_E, fVATRates.PTU_F, fVATRates.PTU_G};
    for (int i = 0; i < 7; ++i) {
        if (slots[i] >= 0 && slots[i] == rate)
            return i + 1;
    }
    return 0;
}

bool TZulFiscalPrinterFarex::TransactionLine(const QString &lName, double lQuantity, double lPrice, double lTotal,
                                             const QString &lVAT, int32_t, const QString &lUnit, const QString &,
                                             int32_t lDiscount, const QString &, double lDiscountValueProc,
                                             double lDiscountValue, const QString &)
{
    TZulFiscalAmounts::CheckAll({lPrice, lTotal, lDiscountValueProc, lDiscountValue});
    static_cast<void>(TZulFiscalAmounts::CheckedQuantity(lQuantity));
    const QString unit = lUnit.isEmpty() ? QStringLiteral("szt.") : lUnit;
    const int32_t index = rateIndex(lVAT);
    if (index == 0)
        throw ZulError(TTL(QStringLiteral("Drukarka nie obsługuje tej stawki VAT: ")) + lVAT);
    // A unit price is the total over the quantity: a quantity of 0 sells nothing.
    if (!(lQuantity > 0))
        throw ZulError(TTL(QStringLiteral("Nieprawidłowa ilość: ")) + QString::number(lQuantity));
    const QByteArray rate = QByteArray::number(index).rightJustified(2, '0');

    readSoftwareStatus();
    const QString name = lName.left(32).trimmed();
    if (name.isEmpty())
        raise(ErrEmptyName, TTL(QStringLiteral("Nazwa towaru nie może być pusta")));

    // The library takes no line discount or mark-up: the unit price carries it.
    lPrice = TZulLineAdjustment(lDiscount, lDiscountValueProc, lDiscountValue).UnitPrice(lPrice, lQuantity);

    const int64_t sold = TZulFiscalAmounts::TenThousandths(lPrice * lQuantity);
    call<TSaleItem>("cmSaleItem", true, lQuantity, unit.trimmed(), lPrice, rate.constData(), name,
                    int32_t(0), int32_t(0), int32_t(0));
    fSuma += sold;
    return true;
}

void TZulFiscalPrinterFarex::pay(int32_t lKind, const QString &lName, double lAmount)
{
    call<TPayment>("cmPayment", true, lKind, lName.trimmed(), lAmount);
}

bool TZulFiscalPrinterFarex::TransactionEnd(double lTotal, double lPayG, double lPayC, double lPayO,
                                            const QString &lPayOName, bool, const QString &, double lDiscountProc,
                                            double lDiscountValue)
{
    TZulFiscalAmounts::CheckAll({lTotal, lPayG, lPayC, lPayO, lDiscountProc, lDiscountValue});
    if (lDiscountProc > 0 || lDiscountValue > 0) {
        static_cast<void>(TransactionCancel());
        raise(ErrNoReceiptDiscount, TTL(QStringLiteral("Błąd drukarki: Funkcja rabatów na paragon nie jest dostępna!")));
    }
    const TZulPaymentSplit split(lTotal, lPayG, lPayC, lPayO, 0, 0);
    readSoftwareStatus();

    if (!fBarCode.isEmpty()) {
        call<TText>("cmSetSysNum", true, fBarCode.left(16).trimmed().leftJustified(16, QLatin1Char(' ')));
    }
    // The library closes the receipt once its payments reach the total: payments without cash
    // that fall short would leave it open, so they are refused before any goes out.
    if (lTotal > 0 && (fSuma > split.Total() * 100 || split.Change() < 0)) {
        SetLastError(ErrPaymentTooLow, TTL(QStringLiteral("Wpłata nie może być mniejsza niż wartość paragonu")));
        const QString text = fLastErrorStr;
        static_cast<void>(TransactionCancel());
        raise(ErrPaymentTooLow, text);
    }
    // Cash last, so that the printer gives change from it.
    if (split.Card() > 0)
        pay(1, QStringLiteral("VISA"), TZulPaymentSplit::Amount(split.Card()));
    if (split.Other() > 0)
        pay(1, lPayOName, TZulPaymentSplit::Amount(split.Other()));
    if (split.Cash() > 0)
        pay(0, QString(), TZulPaymentSplit::Amount(split.Cash()));
    return true;
}

bool TZulFiscalPrinterFarex::LineAfterTransaction(int32_t, const QString &)
{
    return false;
}

bool TZulFiscalPrinterFarex::EndLinesAfterTransaction()
{
    return false;
}

bool TZulFiscalPrinterFarex::CheckTransactionItem(const QString &, const QString &, bool &)
{
    return true;
}

// ---- Cash and reports ----------------------------------------------------------------------------

bool TZulFiscalPrinterFarex::CashIn(double lPrice)
{
    const double amount = TZulFiscalAmounts::Checked(lPrice);
    refuseWhileReceiptOpen();
    call<TAmount>("cmReceiveCash", false, amount);
    return true;
}

bool TZulFiscalPrinterFarex::CashOut(double lPrice)
{
    const double amount = TZulFiscalAmounts::Checked(lPrice);
    refuseWhileReceiptOpen();
    call<TAmount>("cmPaidOut", false, amount);
    return true;
}

bool TZulFiscalPrinterFarex::CashBack(double lPrice)
{
    return CashOut(lPrice);
}

bool TZulFiscalPrinterFarex::Cash(double &)
{
    return false;
}

bool TZulFiscalPrinterFarex::ReportCash()
{
    refuseWhileReceiptOpen();
    call<TNoArgs>("cmCashInDrawer", false);
    return true;
}

bool TZulFiscalPrinterFarex::ReportDay(TDateTime)
{
    refuseWhileReceiptOpen();
    call<TNoArgs>("cmZReport", false);
    return true;
}

bool TZulFiscalPrinterFarex::ReportMonthly(TDateTime forMonth)
{
    refuseWhileReceiptOpen();
    int year = 0, month = 0, day = 0;
    DecodeDate(forMonth, year, month, day);
    call<TMonthly>("cmMemReportMonthly", false, int32_t(1), int32_t(month), int32_t(year));
    return true;
}

bool TZulFiscalPrinterFarex::ReportByDate(bool lShort, TDateTime fromDate, TDateTime ToDate)
{
    refuseWhileReceiptOpen();
    int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
    DecodeDate(fromDate, y1, m1, d1);
    DecodeDate(ToDate, y2, m2, d2);
    call<TByDate>("cmMemReportByDate", false, int32_t(lShort ? 0 : 1), int32_t(d1), int32_t(m1), int32_t(y1),
                  int32_t(d2), int32_t(m2), int32_t(y2));
    return true;
}

void ZulRegisterFarexDriver()
{
    // The maker's library, or the one the settings name.
    TZulFiscalDriverRegistry::Register(
        TZulFiscalDriver::Farex,
        [](const TZulFiscalDriverContext &c) {
            return std::make_unique<TZulFiscalPrinterFarex>(c.Owner, c.Protocol, c.Library);
        },
        false);
}
