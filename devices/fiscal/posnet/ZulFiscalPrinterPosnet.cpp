// The Posnet driver: the busy flag, the exchange over the link, the connection with its
// set-up queries, and the device queries, settings, reports and cash operations.
#include "devices/fiscal/posnet/ZulFiscalPrinterPosnet.h"

#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalAmounts.h"
#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"
#include "core/ZulFormatSettings.h"

#include <QDate>

#include <algorithm>
#include <optional>

namespace {

using Utils = TZulFiscalPrinterUtils;

// The device's code for a full input queue: what is pending is drained at once.
constexpr int32_t InputQueueFull = 14;

// The line lengths the commands take.
constexpr qsizetype HeaderLength = 500;
constexpr qsizetype UserNameLength = 32;
constexpr qsizetype CashierNameLength = 8;
constexpr int MaxFeedLines = 20;
constexpr int VATSlots = 7;

const char BusyText[] = "Drukarka fiskalna jest zajęta";

QString text(const char *lUtf8)
{
    return QString::fromUtf8(lUtf8);
}

// A text the device flags as true: "1", "t" or "T".
bool flag(const TZulPosnetReply &lReply, QStringView lTag)
{
    return Utils::StrToBoolD(lReply.resultParam(lTag));
}

int32_t integer(const TZulPosnetReply &lReply, QStringView lTag)
{
    return Utils::StrToIntD(lReply.resultParam(lTag), 0);
}

// Lines of the device end with CR alone; the program's with CR LF.
QString linesFromDevice(const QString &lText)
{
    QString lines = lText;
    return lines.replace(QStringLiteral("\r"), QStringLiteral("\r\n"));
}

// The printer's clock field: "2020-10-08,14:05" gives 2020-10-08 14:05:00.
bool readDeviceDate(const QString &lField, TDateTime &lDate)
{
    return TryStrToDateTime(lField.left(10) + QLatin1Char(' ') + lField.mid(11, 5) + QStringLiteral(":00"), lDate);
}

} // namespace

// ---- Life and connection ----------------------------------------------------------------------

TZulFiscalPrinterPosnet::TZulFiscalPrinterPosnet(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol,
                                                 ZulLinkSerial *AOwnerSerial)
    : TZulFiscalPrinterPosnet(AOwner, AProtocol, AOwnerSerial, TZulPosnetModel::Classic())
{
}

TZulFiscalPrinterPosnet::TZulFiscalPrinterPosnet(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol,
                                                 ZulLinkSerial *AOwnerSerial, const TZulPosnetModel &lModel)
    : TZulFiscalLinkDriver(AOwner, AProtocol, AOwnerSerial),
      fTransport(*this, lModel.errorTable, lModel.pacedTcp),
      fModel(lModel)
{
}

TZulFiscalPrinterPosnet::~TZulFiscalPrinterPosnet()
{
    (void)TZulFiscalPrinterPosnet::Disconnect();
}

bool TZulFiscalPrinterPosnet::greetDevice()
{
    if (!identify([this] { return querySid(); }))
        return false;
    readSetUp();
    TZulPosnetCommand status(u"sprn");
    (void)command(status, QueryLimit);
    return true;
}

bool TZulFiscalPrinterPosnet::answersCheck()
{
    TZulPosnetCommand clock(u"rtcget");
    return tryCommand(clock, QueryLimit).ok();
}

void TZulFiscalPrinterPosnet::forgetDocument()
{
    fInTransaction = 0;
}

TZulFiscalLinkDriver::BluetoothOpening TZulFiscalPrinterPosnet::bluetoothOpening() const
{
    return {1, BluetoothOpening::Log::Failure};
}

QString TZulFiscalPrinterPosnet::serialOpenedLine() const
{
    return fModel.serialOpenedLine(fCOM);
}

bool TZulFiscalPrinterPosnet::reopenLink()
{
    const TZulLinkBusy::Hold hold(fBusy, TZulLinkBusy::Mode::Wait, OwnerPump());
    if (hold.taken() != TZulLinkBusy::Taken::Yes) {
        SetLastError(LinkErrorCode, text(BusyText));
        return false;
    }
    return ConnectLink(fCOM, fIP, fPort);
}

void TZulFiscalPrinterPosnet::logSerialAttempt(int lAttempt)
{
    LowLog(SerialSettingsLine(lAttempt));
    if (fModel.detailedConnectLog)
        LowLog(QStringLiteral("Connect:") + fCOM + QStringLiteral(" / Protocol: ") + fProtocol);
}

void TZulFiscalPrinterPosnet::readSetUp()
{
    TDateTime date = 0;
    bool headerProgrammed = false;
    if (!queryVAT() || !queryClock(date) || !queryState(headerProgrammed))
        return;
    LowLog(QStringLiteral("  Name:") + fVersion);
    LowLog(QStringLiteral("  Date:") + DateTimeToStr(date));
    logHeader(headerProgrammed);
    const QString warning = fModel.versionWarning(fVersion);
    if (!warning.isEmpty())
        LowLog(warning);
    fMaxLenProductName = 40;
    SetCharSet(QStringLiteral("UTF8"));
    try {
        (void)TransactionCancel();
    } catch (const ZulError &) {
        // A printer with no document open may refuse the cancel; nothing was left open then.
    }
}

void TZulFiscalPrinterPosnet::logHeader(bool lProgrammed)
{
    if (!lProgrammed) {
        LowLog(text("  BRAK ZAPROGRAMOWANEGO NAGŁÓWKA!!"));
        return;
    }
    TZulPosnetCommand header(u"hdrget");
    const TZulPosnetOutcome outcome = tryCommand(header, QueryLimit);
    if (outcome.ok())
        LowLog(text("  Nagłówek:") + linesFromDevice(outcome.reply.resultParam(u"tx")));
}

// ---- Set-up queries ------------------------------------------------------------------------

bool TZulFiscalPrinterPosnet::querySid()
{
    TZulPosnetCommand sid(u"sid");
    const TZulPosnetOutcome outcome = tryCommand(sid, QueryLimit);
    if (!outcome.ok())
        return false;
    fVersion = outcome.reply.resultParam(u"nm") + QStringLiteral(" v") + outcome.reply.resultParam(u"vr");
    return true;
}

bool TZulFiscalPrinterPosnet::queryVAT()
{
    TZulPosnetCommand vat(u"vatget");
    const TZulPosnetOutcome outcome = tryCommand(vat, QueryLimit);
    if (!outcome.ok())
        return false;
    int32_t *const slots[VATSlots] = {&fVATRates.PTU_A, &fVATRates.PTU_B, &fVATRates.PTU_C, &fVATRates.PTU_D,
                                      &fVATRates.PTU_E, &fVATRates.PTU_F, &fVATRates.PTU_G};
    for (int i = 0; i < VATSlots; ++i)
        *slots[i] = integer(outcome.reply, QString(QStringLiteral("v")) + QChar(u'a' + i)) * 100;
    return true;
}

bool TZulFiscalPrinterPosnet::queryClock(TDateTime &lDate)
{
    TZulPosnetCommand clock(u"rtcget");
    const TZulPosnetOutcome outcome = tryCommand(clock, QueryLimit);
    if (!outcome.ok())
        return false;
    const QString field = outcome.reply.resultParam(u"da");
    return field.isEmpty() || readDeviceDate(field, lDate);
}

bool TZulFiscalPrinterPosnet::queryState(bool &lHeaderProgrammed)
{
    TZulPosnetCommand state(u"scomm");
    const TZulPosnetOutcome outcome = tryCommand(state, QueryLimit);
    if (!outcome.ok())
        return false;
    fFiscalizationMode = flag(outcome.reply, u"fs");
    lHeaderProgrammed = flag(outcome.reply, u"hr");
    return true;
}

// ---- Exchanges -------------------------------------------------------------------------------

TZulPosnetOutcome TZulFiscalPrinterPosnet::tryCommand(TZulPosnetCommand &lCommand, int lLimit, int lTries,
                                                      TZulLinkBusy::Mode lMode)
{
    // The driver's code page reaches the text here and nowhere else.
    return exchangeFrame(lCommand.frame([this](const QString &lLine) { return ConvertCharSet(lLine); }), lLimit,
                         lTries, lMode);
}

TZulPosnetOutcome TZulFiscalPrinterPosnet::exchangeFrame(const QByteArray &lFrame, int lLimit, int lTries,
                                                         TZulLinkBusy::Mode lMode)
{
    const TZulLinkBusy::Hold hold(fBusy, lMode, OwnerPump());
    if (hold.taken() != TZulLinkBusy::Taken::Yes) {
        const TZulPosnetOutcome busy = TZulPosnetOutcome::Failure(TZulPosnetTransport::TransportErrorCode, text(BusyText));
        if (lMode == TZulLinkBusy::Mode::Wait)
            record(busy);
        return busy;
    }
    TZulPosnetOutcome outcome = fTransport.exchange(lFrame, lLimit, lTries);
    record(outcome);
    if (outcome.code == InputQueueFull)
        fTransport.flushInput();
    return outcome;
}

TZulPosnetReply TZulFiscalPrinterPosnet::command(TZulPosnetCommand &lCommand, int lLimit, int lTries)
{
    TZulPosnetOutcome outcome = tryCommand(lCommand, lLimit, lTries);
    if (!outcome.ok())
        raise(outcome);
    return outcome.reply;
}

void TZulFiscalPrinterPosnet::simple(QStringView lMnemonic, int lLimit)
{
    TZulPosnetCommand bare(lMnemonic);
    (void)command(bare, lLimit);
}

void TZulFiscalPrinterPosnet::cancelAndRaise(const TZulPosnetOutcome &lFailure)
{
    TZulPosnetCommand cancel(u"trcancel");
    (void)tryCommand(cancel, CancelLimit);
    fInTransaction = 0;
    record(lFailure);
    raise(lFailure);
}

void TZulFiscalPrinterPosnet::record(const TZulPosnetOutcome &lOutcome)
{
    SetLastError(lOutcome.code, lOutcome.text);
}

void TZulFiscalPrinterPosnet::raise(const TZulPosnetOutcome &lOutcome)
{
    throw ZulError(lOutcome.text);
}

void TZulFiscalPrinterPosnet::logFailedGreeting()
{
    if (fModel.detailedConnectLog)
        LowLog(QStringLiteral("ERROR - Failed answer! Disconnect..."));
}

// ---- Queries and settings --------------------------------------------------------------------

bool TZulFiscalPrinterPosnet::DeviceStatusCode(int32_t &lCode)
{
    lCode = -1;
    TZulPosnetCommand status(u"sprn");
    lCode = integer(command(status, QueryLimit), u"pr");
    return true;
}

bool TZulFiscalPrinterPosnet::InFiscalization()
{
    return fFiscalizationMode;
}

bool TZulFiscalPrinterPosnet::Feed(int32_t lLine)
{
    const int lines = std::min<int>(static_cast<uint8_t>(lLine), MaxFeedLines);
    TZulPosnetCommand feed(u"papfeed");
    feed.add("ln", QString::number(lines));
    (void)command(feed, QueryLimit);
    return true;
}

bool TZulFiscalPrinterPosnet::OpenDrawer()
{
    simple(u"opendrwr", QueryLimit);
    return true;
}

bool TZulFiscalPrinterPosnet::PaperFeed()
{
    return Feed(1);
}

bool TZulFiscalPrinterPosnet::Beep()
{
    if (fLastErrorCode > 0)
        throw ZulError(fLastErrorStr);
    return true;
}

bool TZulFiscalPrinterPosnet::GetDateTime(TDateTime &lDate)
{
    TZulPosnetCommand clock(u"rtcget");
    const QString field = command(clock, QueryLimit).resultParam(u"da");
    if (field.isEmpty())
        return true;
    if (!readDeviceDate(field, lDate))
        throw ZulError(QStringLiteral("'%1' is not a valid date and time").arg(field));
    return true;
}

bool TZulFiscalPrinterPosnet::SetDateTime(TDateTime newDate)
{
    TZulPosnetCommand clock(u"rtcset");
    clock.add("da", DateToStr(newDate) + QLatin1Char(';') + TimeToStr(newDate).left(fModel.clockSeconds ? 8 : 5));
    (void)command(clock, QueryLimit);
    return true;
}

bool TZulFiscalPrinterPosnet::GetVersionName(QString &lName)
{
    return AnswerVersion(lName);
}

bool TZulFiscalPrinterPosnet::GetVAT(QStringList &L)
{
    if (!queryVAT())
        raise(TZulPosnetOutcome::Failure(fLastErrorCode, fLastErrorStr));
    return AnswerVATRates(L);
}

bool TZulFiscalPrinterPosnet::SetVAT(const QStringList &L)
{
    if (L.isEmpty())
        return false;
    TZulPosnetCommand vat(u"vatset");
    for (int i = 0; i < VATSlots && i < L.size(); ++i) {
        const std::optional<double> rate = ReadProcessDecimal(L[i]);
        if (!rate)
            throw ZulError(text("Nieprawidłowa stawka VAT: ") + L[i]);
        if (*rate < 0)
            continue;
        const char tag[] = {'v', static_cast<char>('a' + i), '\0'};
        vat.add(tag, Utils::CorrectD2S(*rate, 2));
    }
    vat.add("da", DateToStr(Date()));
    (void)command(vat, QueryLimit);
    return true;
}

bool TZulFiscalPrinterPosnet::GetHeader(QString &lHeader)
{
    TZulPosnetCommand header(u"hdrget");
    lHeader = linesFromDevice(command(header, QueryLimit).resultParam(u"tx"));
    return true;
}

bool TZulFiscalPrinterPosnet::SetHeader(const QString &lHeader)
{
    QString lines = lHeader.left(HeaderLength);
    lines.replace(QLatin1Char('|'), QLatin1Char('\n')).remove(QLatin1Char('\r'));
    TZulPosnetCommand header(u"hdrset");
    header.add("tx", lines);
    (void)command(header, QueryLimit);
    return true;
}

bool TZulFiscalPrinterPosnet::GetFooter(QString &lFooter)
{
    TZulPosnetCommand footer(u"ftrinfoget");
    lFooter = linesFromDevice(command(footer, QueryLimit).resultParam(u"tx"));
    return true;
}

bool TZulFiscalPrinterPosnet::SetFooter(const QString &lFooter)
{
    TZulPosnetCommand footer(u"ftrinfoset");
    footer.add("tx", lFooter).add("lb", u"1");
    (void)command(footer, QueryLimit);
    return true;
}

bool TZulFiscalPrinterPosnet::ChangeProtocolTo(const QString &lProtocol)
{
    constexpr int SwitchLimit = 200;
    if (lProtocol.trimmed().toLower() != QLatin1String("thermal"))
        throw ZulError(text("Nieobsługiwany protokół komunikacyjny. Dostępne protokoły: Thermal"));
    simple(u"protoswitch", SwitchLimit);
    return true;
}

bool TZulFiscalPrinterPosnet::CheckOptions(const QString &lOpt)
{
    static const QStringList Options = {
        "receipt",    "invoice",     "printerdevice", "copyparagon",     "linesafter",       "intransaction",
        "connected",  "item",        "roolback",      "commit",          "reportcash",       "cashin",
        "cashout",    "cashback",    "drawer",        "reportday",       "reportmonth",      "getlastdocid",
        "getdatetime", "programming", "multiplepayments", "receiptcopy",
    };
    return Options.contains(lOpt.toLower());
}

bool TZulFiscalPrinterPosnet::sendCMD(const QByteArray &S, bool lCRC, QString &lResult)
{
    lResult.clear();
    const QByteArray frame = lCRC ? TZulPosnetFrame::Frame(S) : S;
    if (frame.isEmpty())
        return true;
    const TZulPosnetOutcome outcome =
        exchangeFrame(frame, QueryLimit, TZulPosnetTransport::DefaultTries, TZulLinkBusy::Mode::Wait);
    if (outcome.answer.isEmpty()) {
        lResult = QStringLiteral("###ERROR:") + outcome.text;
        return false;
    }
    lResult = TZulPosnetFrame::FromDevice(outcome.answer);
    return true;
}

bool TZulFiscalPrinterPosnet::TransactionCancel()
{
    TZulPosnetCommand cancel(u"trcancel");
    const TZulPosnetOutcome outcome = tryCommand(cancel, CancelLimit);
    // The document is gone whatever the answer; bytes that come late are drained by the
    // next exchange before it sends.
    fInTransaction = 0;
    if (!outcome.ok())
        raise(outcome);
    return true;
}

bool TZulFiscalPrinterPosnet::ReceiptCopy(bool lB)
{
    TZulPosnetCommand copy(u"nfbill");
    copy.add("bn", Utils::BoolToStrD(lB));
    (void)command(copy, ReportLimit);
    return true;
}

bool TZulFiscalPrinterPosnet::Login(const QString &lUserName, const QString &lName)
{
    TZulPosnetCommand login(u"login");
    login.add("na", lUserName.left(UserNameLength));
    if (!lName.isEmpty())
        login.add("nk", lName.left(CashierNameLength));
    (void)command(login, QueryLimit);
    return true;
}

bool TZulFiscalPrinterPosnet::LogoutExt(const QString &lUserName, const QString &lName)
{
    TZulPosnetCommand logout(u"logout");
    logout.add("na", lUserName.left(UserNameLength));
    if (!lName.isEmpty())
        logout.add("nk", lName.left(CashierNameLength));
    (void)command(logout, QueryLimit);
    return true;
}

void TZulFiscalPrinterPosnet::Ping()
{
    TZulPosnetCommand status(u"sprn");
    (void)tryCommand(status, QueryLimit, TZulPosnetTransport::DefaultTries, TZulLinkBusy::Mode::IfFree);
}

// ---- Cash and reports ------------------------------------------------------------------------

bool TZulFiscalPrinterPosnet::CashIn(double lPrice)
{
    TZulPosnetCommand cash(u"cash");
    cash.add("kw", Utils::CurrToStrD(TZulFiscalAmounts::Checked(lPrice))).add("wp", u"1");
    (void)command(cash, QueryLimit);
    return true;
}

bool TZulFiscalPrinterPosnet::CashOut(double lPrice)
{
    TZulPosnetCommand cash(u"cash");
    cash.add("kw", Utils::CurrToStrD(TZulFiscalAmounts::Checked(lPrice))).add("wp", u"0");
    (void)command(cash, QueryLimit);
    return true;
}

bool TZulFiscalPrinterPosnet::CashBack(double lPrice)
{
    TZulPosnetCommand cash(u"stocash");
    cash.add("kw", Utils::CurrToStrD(TZulFiscalAmounts::Checked(lPrice)));
    (void)command(cash, QueryLimit);
    return true;
}

bool TZulFiscalPrinterPosnet::Cash(double &)
{
    return false;
}

bool TZulFiscalPrinterPosnet::ReportCash()
{
    simple(u"cashstaterep", ReportLimit);
    return true;
}

bool TZulFiscalPrinterPosnet::ReportDay(TDateTime forDay)
{
    TZulPosnetCommand report(u"dailyrep");
    if (forDay > 0)
        report.add("da", DateToStr(forDay));
    (void)command(report, ReportLimit);
    return true;
}

bool TZulFiscalPrinterPosnet::ReportMonthly(TDateTime forMonth)
{
    if (forMonth <= 0)
        forMonth = QDateTimeToDateTime(QDateTime(QDate::currentDate().addMonths(-1), QTime(0, 0)));
    TZulPosnetCommand report(u"monthlyrep");
    report.add("da", DateToStr(forMonth));
    (void)command(report, ReportLimit);
    return true;
}

bool TZulFiscalPrinterPosnet::ReportByDate(bool, TDateTime fromDate, TDateTime ToDate)
{
    TZulPosnetCommand report(u"periodicrepbydates");
    report.add("fd", DateToStr(fromDate)).add("td", DateToStr(ToDate));
    (void)command(report, ReportLimit);
    return true;
}
