// TZulFiscalPrinterElzab: Elzab printers through the maker's library, one call per action.
#include "devices/fiscal/elzab/ZulFiscalPrinterElzab.h"

#include "core/ZulDateTime.h"
#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalAmounts.h"
#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"
#include "devices/fiscal/front/ZulLineAdjustment.h"
#include "devices/fiscal/front/ZulPaymentSplit.h"
#include "core/ZulUtils.h"

#include <array>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

using TNoArgs = int32_t (*)();
using TInt = int32_t (*)(int32_t);
using TTwoInts = int32_t (*)(int32_t, int32_t);
using TThreeInts = int32_t (*)(int32_t, int32_t, int32_t);
using TSevenInts = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
using TIntOut = int32_t (*)(int32_t *);
using TText = int32_t (*)(char *);
using TCodeText = int32_t (*)(int32_t, char *);
using TReadVAT = int32_t (*)(int32_t *, int32_t *, int32_t *, int32_t *, int32_t *, int32_t *, int32_t *, int32_t *);
using TSetVAT = int32_t (*)(int32_t *, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
using TInvoiceBegin = int32_t (*)(const char *, const char *, const char *, const char *, const char *, const char *,
                                  const char *, const char *);
using TReceiptItem = int32_t (*)(int32_t, const char *, int32_t, int32_t, int32_t, int32_t, const char *, int32_t,
                                 int32_t *);
using TPayment = int32_t (*)(int32_t, const char *, int32_t, int32_t);
using TFillLines = int32_t (*)(int32_t, const char *, int32_t *);

constexpr int32_t BaudRate = 9600;
constexpr int32_t PortTimeout = 5;
constexpr int32_t RetryPauseMs = 200;
constexpr int32_t ExemptRate = 10000;
constexpr int32_t QuantityPlaces = 4;
constexpr int32_t SaleItem = 1;
// Line types of the lines after a receipt: the one the library does not know, and its stand-in.
constexpr int32_t UnknownLineType = 25;
constexpr int32_t LineTypeInstead = 12;

const char RateLetters[] = "abcdefg";

// The library keeps one port for the whole process. The driver that connected last holds it: a
// driver it replaced, freed after the new one has connected, must not close the port under it.
std::atomic<const void *> gPortHolder{nullptr};

// A whole number of units of 1 / lScale of lValue, cut towards zero after rounding to two
// decimals (so 0.29 gives 29, not 28); raises when the library's integers cannot carry it.
int32_t scaled(double lValue, double lScale)
{
    const double units = std::trunc(TZulFiscalPrinterUtils::CorrectD2D(lValue * lScale));
    if (!std::isfinite(units) || std::fabs(units) > std::numeric_limits<int32_t>::max())
        throw ZulError(TZulFiscalPrinterBase::TTL(QStringLiteral("Nieprawidłowa kwota: ")) + QString::number(lValue));
    return static_cast<int32_t>(units);
}

// An amount already in hundredths, as the library takes it.
int32_t libraryAmount(int64_t lHundredths)
{
    return scaled(double(lHundredths), 1);
}

// The moment a clock text of the library stands for: "yy.mm.dd;hh:mm" with the century put in
// front.
TDateTime clockMoment(const QByteArray &lText)
{
    QString text = QStringLiteral("20") + QString::fromLatin1(lText);
    text.replace(QLatin1Char(';'), QLatin1Char(' '));
    text.replace(QLatin1Char('.'), QLatin1Char('-'));
    TDateTime moment = 0;
    if (!TryStrToDateTime(text, moment))
        throw ZulError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return moment;
}

// The buyer's address as the invoice's lines: cut to AddressLength characters, broken at "|",
// empty pieces dropped; pieces beyond the last line join it.
std::array<QString, TZulFiscalPrinterElzab::AddressLines> addressLines(const QString &lAddress)
{
    std::array<QString, TZulFiscalPrinterElzab::AddressLines> lines;
    size_t used = 0;
    for (const QString &piece : lAddress.trimmed().left(TZulFiscalPrinterElzab::AddressLength).split(QLatin1Char('|'))) {
        const QString text = piece.trimmed();
        if (text.isEmpty())
            continue;
        if (used < lines.size())
            lines[used++] = text;
        else
            lines.back() += QStringLiteral(", ") + text;
    }
    return lines;
}

} // namespace

TZulFiscalPrinterElzab::TZulFiscalPrinterElzab(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol,
                                               const QString &lLibrary)
    : TZulFiscalPrinterBase(AOwner, AProtocol)
    , fLibrary(lLibrary)
{
}

TZulFiscalPrinterElzab::~TZulFiscalPrinterElzab()
{
    try {
        static_cast<void>(Disconnect());
    } catch (const std::exception &) {
        // Nothing to report to while going away.
    }
}

// ---- Library calls -------------------------------------------------------------------------------

void TZulFiscalPrinterElzab::requireLibrary()
{
    if (!fLibrary.load())
        raise(ErrLibrary, TTL(QStringLiteral("Nie można załadować biblioteki ")) + fLibrary.fileName());
}

template <typename Fn>
Fn TZulFiscalPrinterElzab::function(const char *lName)
{
    requireLibrary();
    const auto fn = fLibrary.function<Fn>(lName);
    if (!fn)
        raise(ErrLibrary, TTL(QStringLiteral("Nie można załadować biblioteki ")) + fLibrary.fileName()
                              + QLatin1Char(':') + QLatin1String(lName));
    return fn;
}

template <typename Fn, typename... Args>
int32_t TZulFiscalPrinterElzab::callQuiet(const char *lName, Args... args)
{
    return function<Fn>(lName)(args...);
}

template <typename Fn, typename... Args>
int32_t TZulFiscalPrinterElzab::call(const char *lName, Args... args)
{
    const int32_t code = callQuiet<Fn>(lName, args...);
    if (code > 0)
        raise(code);
    return code;
}

QString TZulFiscalPrinterElzab::ErrorText(int32_t lCode)
{
    if (lCode == ErrDocumentDiscount)
        return TTL(QStringLiteral("W tym protokole nieobsługiwane są rabaty na cały dokument Kod: "))
               + QString::number(lCode);
    TZulElzabLibrary::Text message;
    const auto fn = fLibrary.function<TCodeText>("pErrMessage");
    if (fn)
        fn(lCode, message);
    return message.text() + QStringLiteral(" Kod:")
           + QString::number(lCode);
}

void TZulFiscalPrinterElzab::raise(int32_t lCode)
{
    raise(lCode, ErrorText(lCode));
}

void TZulFiscalPrinterElzab::raise(int32_t lCode, const QString &lText)
{
    SetLastError(lCode, lText);
    throw ZulError(lText);
}

QByteArray TZulFiscalPrinterElzab::onDevice(const QString &lText) const
{
    return TZulElzabLibrary::Encode(ConvertCharSet(lText));
}

int32_t TZulFiscalPrinterElzab::hundredths(double lValue)
{
    return scaled(TZulFiscalAmounts::Checked(lValue), 100);
}

int32_t TZulFiscalPrinterElzab::tenThousandths(double lQuantity)
{
    return scaled(TZulFiscalAmounts::CheckedQuantity(lQuantity), 10000);
}

void TZulFiscalPrinterElzab::restartKeepAlive()
{
    fPingStep = fPingInterval;
}

// ---- Connection ----------------------------------------------------------------------------------

bool TZulFiscalPrinterElzab::Connect(const QString &lCom, const QString &, uint16_t, bool lAutoDisconnect)
{
    if (Connected() && !lAutoDisconnect)
        return true;
    requireLibrary();
    // Take the port over, so that this driver closes what another left open and opens it anew.
    gPortHolder.store(this);
    try {
        static_cast<void>(Disconnect());
    } catch (const std::exception &) {
        // A port that will not close is opened again below.
    }
    fCOM = lCom;
    fVersion = QStringLiteral("0");
    ClearLastError();
    fInTransaction = 0;
    fConnected = false;

    TZulElzabLibrary::Text version;
    static_cast<void>(callQuiet<TText>("pDllVersion", static_cast<char *>(version)));
    fVersion = version.text();
    LowLog(QStringLiteral("  DLL:") + fVersion);
    if (!openPort())
        return false;
    gPortHolder.store(this);

    TZulElzabLibrary::Text name;
    fLastErrorCode = callQuiet<TText>("pDeviceName", static_cast<char *>(name));
    if (fLastErrorCode != 0)
        return false;
    fVersion = name.text();
    TDateTime now = 0;
    static_cast<void>(GetDateTime(now));
    LowLog(QStringLiteral("  Name:") + fVersion);
    LowLog(QStringLiteral("  Date:") + DateTimeToStr(now));
    readRates();
    fConnected = true;
    return true;
}

bool TZulFiscalPrinterElzab::openPort()
{
    // "COM3" opens port 3; a name without a number after its first three characters port 0.
    const int32_t port = TZulUtils::S2I(fCOM.mid(3), 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0)
            Sleep(RetryPauseMs);
        static_cast<void>(callQuiet<TNoArgs>("ClearDebugMode"));
        fLastErrorCode = callQuiet<TThreeInts>("CommunicationInit", port, BaudRate, PortTimeout);
        if (fLastErrorCode == 0)
            return true;
    }
    fLastErrorStr = ErrorText(fLastErrorCode);
    return false;
}

void TZulFiscalPrinterElzab::readRates()
{
    int32_t count = 0;
    TVATRates rates;
    call<TReadVAT>("ReadVAT", &count, &rates.PTU_A, &rates.PTU_B, &rates.PTU_C, &rates.PTU_D, &rates.PTU_E,
                   &rates.PTU_F, &rates.PTU_G);
    fVATRates = rates;
}

bool TZulFiscalPrinterElzab::Connected()
{
    return fConnected;
}

bool TZulFiscalPrinterElzab::FastConnected()
{
    return fConnected;
}

bool TZulFiscalPrinterElzab::Disconnect()
{
    fConnected = false;
    fInTransaction = 0;
    // A library this driver never loaded has no port of its own open; a port another driver
    // has taken over is that driver's.
    const void *holder = gPortHolder.load();
    if (!fLibrary.loaded() || (holder != nullptr && holder != this))
        return true;
    fLastErrorCode = callQuiet<TNoArgs>("CommunicationEnd");
    gPortHolder.compare_exchange_strong(holder, nullptr);
    return true;
}

// ---- Device state and actions --------------------------------------------------------------------

bool TZulFiscalPrinterElzab::DeviceStatusCode(int32_t &)
{
    return true;
}

bool TZulFiscalPrinterElzab::InFiscalization()
{
    return true;
}

bool TZulFiscalPrinterElzab::Feed(int32_t lLine)
{
    restartKeepAlive();
    call<TInt>("WriteLineFeed", lLine);
    return true;
}

bool TZulFiscalPrinterElzab::OpenDrawer()
{
    restartKeepAlive();
    call<TInt>("OpenDrawer", 1);
    return true;
}

bool TZulFiscalPrinterElzab::PaperFeed()
{
    restartKeepAlive();
    call<TInt>("WriteLineFeed", 1);
    return true;
}

bool TZulFiscalPrinterElzab::Beep()
{
    return false;
}

bool TZulFiscalPrinterElzab::GetDateTime(TDateTime &lDate)
{
    restartKeepAlive();
    lDate = 0;
    TZulElzabLibrary::Text clock;
    if (call<TText>("pReadClock", static_cast<char *>(clock)) < 0)
        return false;
    lDate = clockMoment(clock.bytes());
    return true;
}

bool TZulFiscalPrinterElzab::SetDateTime(TDateTime newDate)
{
    restartKeepAlive();
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    DecodeTime(newDate, hour, minute, second, msec);
    call<TTwoInts>("ChangeTime", hour, minute);
    return true;
}

bool TZulFiscalPrinterElzab::GetVersionName(QString &lName)
{
    return AnswerVersion(lName);
}

bool TZulFiscalPrinterElzab::GetVAT(QStringList &L)
{
    return AnswerVATRates(L);
}

bool TZulFiscalPrinterElzab::SetVAT(const QStringList &L)
{
    restartKeepAlive();
    std::array<int32_t, 7> rates{};
    for (qsizetype i = 0; i < 7; ++i)
        rates[i] = i < L.size() ? TZulFiscalPrinterUtils::StrToIntD(L[i], 0) * 100 : ExemptRate;
    int32_t count = static_cast<int32_t>(L.size());
    call<TSetVAT>("SetVAT", &count, rates[0], rates[1], rates[2], rates[3], rates[4], rates[5], rates[6]);
    return true;
}

bool TZulFiscalPrinterElzab::CheckOptions(const QString &lOpt)
{
    static const QStringList supported = {
        QStringLiteral("receipt"),      QStringLiteral("printerdevice"), QStringLiteral("intransaction"),
        QStringLiteral("connected"),    QStringLiteral("item"),          QStringLiteral("roolback"),
        QStringLiteral("commit"),       QStringLiteral("drawer"),        QStringLiteral("reportday"),
        QStringLiteral("reportmonth"),  QStringLiteral("linesafter"),    QStringLiteral("getlastdocid"),
        QStringLiteral("getdatetime"),  QStringLiteral("programming"),   QStringLiteral("multiplepayments"),
    };
    const QString option = lOpt.toLower();
    if (option == QLatin1String("invoice"))
        return fVersion.toLower().contains(QLatin1String("mera efv"));
    return supported.contains(option);
}

// ---- Documents -----------------------------------------------------------------------------------

void TZulFiscalPrinterElzab::eraseDocument()
{
    for (const char *name : {"ReceiptCancel", "ErasePayments", "EraseLines"})
        static_cast<void>(callQuiet<TNoArgs>(name));
}

bool TZulFiscalPrinterElzab::TransactionStart(const QString &, const QString &lVATID)
{
    restartKeepAlive();
    eraseDocument();
    fVATID = lVATID;
    call<TNoArgs>("ReceiptBegin");
    fInTransaction = 1;
    return true;
}

bool TZulFiscalPrinterElzab::TransactionStartInvoice(const QString &lInvoiceNumber, const QString &lVATID,
                                                     const QString &lBuyerAddress, const QString &, const QString &,
                                                     const QString &, const QString &, int32_t)
{
    restartKeepAlive();
    eraseDocument();
    std::array<QByteArray, AddressLines> lines;
    const auto address = addressLines(lBuyerAddress);
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i] = onDevice(address[i]);
    const QByteArray number = onDevice(lInvoiceNumber);
    const QByteArray vatId = onDevice(lVATID);
    call<TInvoiceBegin>("pInvoiceBegin", number.constData(), lines[0].constData(), lines[1].constData(),
                        lines[2].constData(), lines[3].constData(), lines[4].constData(), lines[5].constData(),
                        vatId.constData());
    fInTransaction = 2;
    return true;
}

bool TZulFiscalPrinterElzab::TransactionCancel()
{
    restartKeepAlive();
    eraseDocument();
    fInTransaction = 0;
    return true;
}

int32_t TZulFiscalPrinterElzab::rateNumber(const QString &lVAT) const
{
    const QString name = lVAT.trimmed().toLower();
    for (int i = 0; i < 7; ++i) {
        const QString letter(QLatin1Char(RateLetters[i]));
        if (name == letter || name == QStringLiteral("ptu") + letter)
            return i + 1;
    }
    const int32_t wanted =
        name.startsWith(QLatin1String("zw")) ? ExemptRate : TZulFiscalPrinterUtils::StrToIntD(lVAT, -100) * 100;
    const int32_t rates[] = {fVATRates.PTU_A, fVATRates.PTU_B, fVATRates.PTU_C, fVATRates.PTU_D,
                             fVATRates.PTU_E, fVATRates.PTU_F, fVATRates.PTU_G};
    for (int i = 0; i < 7; ++i)
        if (rates[i] >= 0 && rates[i] == wanted)
            return i + 1;
    return 0;
}

bool TZulFiscalPrinterElzab::TransactionLine(const QString &lName, double lQuantity, double lPrice, double lTotal,
                                             const QString &lVAT, int32_t, const QString &lUnit, const QString &,
                                             int32_t lDiscount, const QString &, double lDiscountValueProc,
                                             double lDiscountValue, const QString &)
{
    restartKeepAlive();
    TZulFiscalAmounts::CheckAll({lPrice, lTotal, lDiscountValueProc, lDiscountValue});
    const int32_t quantity = tenThousandths(lQuantity);
    const int32_t rate = rateNumber(lVAT);
    if (rate == 0)
        raise(fLastErrorCode, TTL(QStringLiteral("Drukarka nie obsługuje tej stawki VAT: ")) + lVAT);

    // The library takes no line discount or mark-up: the unit price carries it.
    const double price =
        TZulLineAdjustment(lDiscount, lDiscountValueProc, lDiscountValue).UnitPrice(lPrice, lQuantity);

    const QByteArray name = onDevice(lName);
    const QByteArray unit = onDevice(lUnit.isEmpty() ? QStringLiteral("szt.") : lUnit);
    int32_t result = 0;
    call<TReceiptItem>("pReceiptItem", SaleItem, name.constData(), rate, 0, quantity, QuantityPlaces,
                       unit.constData(), hundredths(price), &result);
    return true;
}

bool TZulFiscalPrinterElzab::InTransaction()
{
    return fInTransaction > 0;
}

bool TZulFiscalPrinterElzab::InvoiceComments(const QString &)
{
    return false;
}

bool TZulFiscalPrinterElzab::TransactionEnd(double lTotal, double lPayG, double lPayC, double lPayO,
                                            const QString &lPayOName, bool lEndTransaction, const QString &,
                                            double lDiscountProc, double lDiscountValue)
{
    restartKeepAlive();
    TZulFiscalAmounts::CheckAll({lTotal, lPayG, lPayC, lPayO, lDiscountProc, lDiscountValue});
    if (lDiscountProc > 0 || lDiscountValue > 0) {
        static_cast<void>(TransactionCancel());
        raise(ErrDocumentDiscount);
    }
    const TZulPaymentSplit split(lTotal, lPayG, lPayC, lPayO, 0, 0);
    const int32_t cashPaid = libraryAmount(split.Cash());
    const int32_t cardPaid = libraryAmount(split.Card());
    const int32_t otherPaid = libraryAmount(split.Other());
    const int32_t change = libraryAmount(split.Change());
    fInTransaction = 0;
    int32_t number = 1;
    const auto pay = [&](const QString &lName, int32_t lAmount) {
        const QByteArray name = onDevice(lName);
        call<TPayment>("pSendPayment", number++, name.constData(), lAmount, change);
    };
    if (cashPaid != 0)
        pay(QStringLiteral("Gotowka"), cashPaid);
    if (cardPaid != 0)
        pay(QStringLiteral("Karta"), cardPaid);
    if (otherPaid != 0 && !lPayOName.isEmpty() && lPayOName != QLatin1String("@"))
        pay(lPayOName, otherPaid);
    if (lEndTransaction)
        call<TInt>("ReceiptEnd", 0);
    return true;
}

bool TZulFiscalPrinterElzab::LineAfterTransaction(int32_t lID, const QString &lLine)
{
    restartKeepAlive();
    static const QString DoubleHeight = QStringLiteral("[DBLHEIGHT]");
    QString text = lLine;
    if (text.left(DoubleHeight.size()).toUpper() == DoubleHeight)
        text.remove(0, DoubleHeight.size());
    const QByteArray line = onDevice(text.trimmed());
    int32_t result = 0;
    call<TFillLines>("pFillLines", lID == UnknownLineType ? LineTypeInstead : lID, line.constData(), &result);
    return true;
}

bool TZulFiscalPrinterElzab::EndLinesAfterTransaction()
{
    restartKeepAlive();
    call<TInt>("ReceiptEnd", 0);
    return true;
}

bool TZulFiscalPrinterElzab::CheckTransactionItem(const QString &, const QString &, bool &)
{
    return true;
}

bool TZulFiscalPrinterElzab::ReceiptCopy(bool)
{
    return false;
}

bool TZulFiscalPrinterElzab::LastDocNumber(int32_t &lNumber, bool)
{
    restartKeepAlive();
    int32_t number = 0;
    call<TIntOut>("ReceiptNumber", &number);
    lNumber = number;
    return true;
}

bool TZulFiscalPrinterElzab::LastDocIdn(QString &lNumber)
{
    int32_t number = 0;
    static_cast<void>(LastDocNumber(number, false));
    TDateTime today = 0;
    static_cast<void>(GetDateTime(today));
    lNumber = QString::number(number) + QLatin1Char('/') + DateToStr(today);
    return true;
}

void TZulFiscalPrinterElzab::Ping()
{
}

// ---- Reports -------------------------------------------------------------------------------------

bool TZulFiscalPrinterElzab::ReportDay(TDateTime)
{
    restartKeepAlive();
    call<TInt>("DailyReport", 1);
    return true;
}

bool TZulFiscalPrinterElzab::ReportMonthly(TDateTime forMonth)
{
    restartKeepAlive();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(forMonth, year, month, day, hour, minute, second, msec);
    call<TThreeInts>("MonthlyReport", 1, year, month);
    return true;
}

bool TZulFiscalPrinterElzab::ReportByDate(bool, TDateTime fromDate, TDateTime ToDate)
{
    restartKeepAlive();
    int from[7] = {};
    int to[7] = {};
    DecodeDateTime(fromDate, from[0], from[1], from[2], from[3], from[4], from[5], from[6]);
    DecodeDateTime(ToDate, to[0], to[1], to[2], to[3], to[4], to[5], to[6]);
    call<TSevenInts>("PeriodReport", 0, from[0], from[1], from[2], to[0], to[1], to[2]);
    return true;
}
