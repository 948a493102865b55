// The Novitus XML driver: the exchanges under the busy flag, the connection with its set-up,
// and the device, settings, cash and report operations.
#include "devices/fiscal/novitusxml/ZulFiscalPrinterNovitusXML.h"

#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalAmounts.h"
#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"
#include "platform/ZulLink.h"
#include "core/ZulXMLReader.h"

#include <QSet>

namespace {

using Elements = TZulNovitusElements;

const char BusyText[] = "Drukarka fiskalna jest zajęta";

QString text(const char *lUtf8)
{
    return QString::fromUtf8(lUtf8);
}

} // namespace

TZulFiscalPrinterNovitusXML::TZulFiscalPrinterNovitusXML(ZulFiscalPrinterOwner *AOwner, const QString &AProtocol,
                                                         ZulLinkSerial *AOwnerSerial)
    : TZulFiscalLinkDriver(AOwner, AProtocol, AOwnerSerial), fTransport(*this)
{
}

TZulFiscalPrinterNovitusXML::~TZulFiscalPrinterNovitusXML()
{
    (void)TZulFiscalPrinterNovitusXML::Disconnect();
}

// ---- Exchanges ----------------------------------------------------------------------------------

TZulNovitusOutcome TZulFiscalPrinterNovitusXML::query(const QString &lElement, QStringView lAnswer,
                                                      TZulLinkBusy::Mode lMode)
{
    const TZulLinkBusy::Hold hold(fBusy, lMode, OwnerPump());
    TZulNovitusOutcome outcome;
    if (hold.taken() == TZulLinkBusy::Taken::Yes) {
        outcome = fTransport.query(lElement, lAnswer);
    } else {
        outcome.code = TZulNovitusTransport::LinkErrorCode;
        outcome.text = text(BusyText);
        if (lMode == TZulLinkBusy::Mode::IfFree)
            return outcome; // a keep-alive that found the link busy leaves no error behind
    }
    record(outcome);
    return outcome;
}

TZulNovitusOutcome TZulFiscalPrinterNovitusXML::command(const QString &lElement)
{
    const TZulLinkBusy::Hold hold(fBusy, TZulLinkBusy::Mode::Wait, OwnerPump());
    TZulNovitusOutcome outcome;
    if (hold.taken() == TZulLinkBusy::Taken::Yes) {
        outcome = fTransport.command(lElement);
    } else {
        outcome.code = TZulNovitusTransport::LinkErrorCode;
        outcome.text = text(BusyText);
    }
    record(outcome);
    return outcome;
}

void TZulFiscalPrinterNovitusXML::run(const QString &lElement)
{
    const TZulNovitusOutcome outcome = command(lElement);
    if (!outcome.ok())
        raise(outcome);
}

TZulNovitusOutcome TZulFiscalPrinterNovitusXML::ask(const QString &lElement, QStringView lAnswer)
{
    TZulNovitusOutcome outcome = query(lElement, lAnswer);
    if (!outcome.ok())
        raise(outcome);
    return outcome;
}

void TZulFiscalPrinterNovitusXML::record(const TZulNovitusOutcome &lOutcome)
{
    SetLastError(lOutcome.code, lOutcome.text);
}

void TZulFiscalPrinterNovitusXML::raise(const TZulNovitusOutcome &lOutcome)
{
    throw ZulError(lOutcome.text);
}

// ---- Connection ---------------------------------------------------------------------------------

bool TZulFiscalPrinterNovitusXML::greetDevice()
{
    if (!identify([this] { return readVersion(); }))
        return false;
    readSetUp();
    (void)ask(Elements::StatusQuery(), u"dle_pl");
    return true;
}

bool TZulFiscalPrinterNovitusXML::answersCheck()
{
    return query(Elements::ClockQuery(), u"informacja").ok();
}

void TZulFiscalPrinterNovitusXML::forgetDocument()
{
    fInTransaction = 0;
}

TZulFiscalLinkDriver::BluetoothOpening TZulFiscalPrinterNovitusXML::bluetoothOpening() const
{
    return {2, BluetoothOpening::Log::EachAttempt};
}

bool TZulFiscalPrinterNovitusXML::secondGreeting() const
{
    // A network or Bluetooth device that answers wrongly gets no second chance.
    return fIP.isEmpty() && !fCOM.startsWith(QLatin1Char('@')) && !OwnerUsesBluetooth();
}

bool TZulFiscalPrinterNovitusXML::readVersion()
{
    const TZulNovitusOutcome outcome = query(Elements::VersionQuery(), u"informacja");
    QString version;
    if (!outcome.ok() || !Elements::version(*outcome.answer, version))
        return false;
    fVersion = version;
    return true;
}

TZulNovitusOutcome TZulFiscalPrinterNovitusXML::readRates()
{
    TZulNovitusOutcome outcome = query(Elements::RatesQuery(), u"stawki_ptu");
    if (outcome.ok())
        Elements::rates(*outcome.answer, fVATRates);
    return outcome;
}

TZulFiscalPrinterNovitusXML::DeviceState TZulFiscalPrinterNovitusXML::readState()
{
    DeviceState state;
    state.outcome = query(Elements::TransactionQuery(), u"informacja");
    if (!state.outcome.ok())
        return state;
    state.document = Elements::document(*state.outcome.answer);
    state.outcome = query(Elements::FiscalQuery(), u"enq_pl");
    if (!state.outcome.ok())
        return state;
    state.fiscal = Elements::fiscal(*state.outcome.answer);
    // A device without a programmed header answers the header query without its element.
    const QString header = Elements::HeaderName(fMode == 1);
    state.outcome = query(Elements::HeaderQuery(fMode == 1), header);
    state.header = state.outcome.ok();
    if (state.outcome.code == TZulNovitusReply::NoAnswerCode) {
        state.outcome = {};
        record(state.outcome);
    }
    return state;
}

void TZulFiscalPrinterNovitusXML::readSetUp()
{
    const TZulNovitusOutcome rates = readRates();
    if (!rates.ok())
        raise(rates);
    TDateTime date = 0;
    const TZulNovitusOutcome clock = ask(Elements::ClockQuery(), u"informacja");
    (void)Elements::clock(*clock.answer, date);
    DeviceState state = readState();
    if (!state.outcome.ok())
        raise(state.outcome);
    fFiscalizationMode = state.fiscal;
    LowLog(QStringLiteral("  Name:") + fVersion);
    LowLog(QStringLiteral("  Date:") + DateTimeToStr(date));
    // The header query is the last of the state's: its answer is the header.
    if (state.header)
        LowLog(text("  Nagłówek:") + Elements::headerText(*state.outcome.answer));
    else
        LowLog(text("  BRAK ZAPROGRAMOWANEGO NAGŁÓWKA!!"));
    fMaxLenProductName = 40;
    SetCharSet(QStringLiteral("UTF8"));
    cancelOpenDocument(state.document);
}

void TZulFiscalPrinterNovitusXML::cancelOpenDocument(TZulNovitusDocument lOpen)
{
    if (lOpen == TZulNovitusDocument::None)
        return;
    const TZulNovitusOutcome cancel = command(Elements::cancel(lOpen == TZulNovitusDocument::Invoice));
    fInTransaction = 0;
    fTransport.flushInput();
    if (cancel.ok())
        return;
    // A printer that closed the document meanwhile refuses the cancel: nothing is left open.
    const DeviceState after = readState();
    if (!after.outcome.ok() || after.document != TZulNovitusDocument::None)
        raise(cancel);
    record(after.outcome);
}

// ---- Device, settings and reports ----------------------------------------------------------------

bool TZulFiscalPrinterNovitusXML::DeviceStatusCode(int32_t &lCode)
{
    lCode = -1;
    const TZulNovitusOutcome outcome = ask(Elements::StatusQuery(), u"dle_pl");
    lCode = Elements::status(*outcome.answer);
    return true;
}

bool TZulFiscalPrinterNovitusXML::InFiscalization()
{
    return fFiscalizationMode;
}

bool TZulFiscalPrinterNovitusXML::Feed(int32_t lLine)
{
    run(Elements::feedPaper(lLine));
    return true;
}

bool TZulFiscalPrinterNovitusXML::OpenDrawer()
{
    run(Elements::openDrawer());
    return true;
}

bool TZulFiscalPrinterNovitusXML::PaperFeed()
{
    run(Elements::feedPaper(1));
    return true;
}

bool TZulFiscalPrinterNovitusXML::Beep()
{
    run(Elements::beep());
    return true;
}

bool TZulFiscalPrinterNovitusXML::GetDateTime(TDateTime &lDate)
{
    const TZulNovitusOutcome outcome = ask(Elements::ClockQuery(), u"informacja");
    (void)Elements::clock(*outcome.answer, lDate);
    return true;
}

bool TZulFiscalPrinterNovitusXML::SetDateTime(TDateTime newDate)
{
    run(Elements::setClock(newDate));
    return true;
}

bool TZulFiscalPrinterNovitusXML::GetVersionName(QString &lName)
{
    return AnswerVersion(lName);
}

bool TZulFiscalPrinterNovitusXML::GetVAT(QStringList &L)
{
    const TZulNovitusOutcome outcome = readRates();
    if (!outcome.ok())
        raise(outcome);
    return AnswerVATRates(L);
}

bool TZulFiscalPrinterNovitusXML::GetHeader(QString &lHeader)
{
    const TZulNovitusOutcome outcome = ask(Elements::HeaderQuery(fMode == 1), Elements::HeaderName(fMode == 1));
    lHeader = Elements::headerText(*outcome.answer);
    return true;
}

bool TZulFiscalPrinterNovitusXML::SetHeader(const QString &lHeader)
{
    run(Elements::writeHeader(fMode == 1, lHeader));
    return true;
}

bool TZulFiscalPrinterNovitusXML::CheckOptions(const QString &lOpt)
{
    static const QSet<QString> Offered = {
        QStringLiteral("receipt"),          QStringLiteral("invoice"),      QStringLiteral("printerdevice"),
        QStringLiteral("copyparagon"),      QStringLiteral("linesafter"),   QStringLiteral("intransaction"),
        QStringLiteral("connected"),        QStringLiteral("item"),         QStringLiteral("roolback"),
        QStringLiteral("commit"),           QStringLiteral("reportcash"),   QStringLiteral("cashin"),
        QStringLiteral("cashout"),          QStringLiteral("cashback"),     QStringLiteral("drawer"),
        QStringLiteral("reportday"),        QStringLiteral("reportmonth"),  QStringLiteral("getlastdocid"),
        QStringLiteral("getdatetime"),      QStringLiteral("programming"),  QStringLiteral("multiplepayments"),
        QStringLiteral("receiptcopy"),
    };
    return Offered.contains(lOpt.toLower());
}

bool TZulFiscalPrinterNovitusXML::Login(const QString &lUserName, const QString &lName)
{
    run(Elements::cashier(true, lUserName, lName));
    return true;
}

bool TZulFiscalPrinterNovitusXML::LogoutExt(const QString &lUserName, const QString &lName)
{
    run(Elements::cashier(false, lUserName, lName));
    return true;
}

void TZulFiscalPrinterNovitusXML::Ping()
{
    (void)query(Elements::StatusQuery(), u"dle_pl", TZulLinkBusy::Mode::IfFree);
}

bool TZulFiscalPrinterNovitusXML::CashIn(double lPrice)
{
    run(Elements::cashMove(true, TZulFiscalAmounts::TenThousandths(lPrice)));
    return true;
}

bool TZulFiscalPrinterNovitusXML::CashOut(double lPrice)
{
    run(Elements::cashMove(false, TZulFiscalAmounts::TenThousandths(lPrice)));
    return true;
}

bool TZulFiscalPrinterNovitusXML::CashBack(double lPrice)
{
    return CashOut(lPrice);
}

bool TZulFiscalPrinterNovitusXML::Cash(double &lPrice)
{
    const TZulNovitusOutcome outcome = ask(Elements::CashQuery(), u"gotowka");
    lPrice = Elements::cash(*outcome.answer);
    return true;
}

bool TZulFiscalPrinterNovitusXML::ReportDay(TDateTime forDay)
{
    run(Elements::dailyReport(forDay));
    return true;
}

bool TZulFiscalPrinterNovitusXML::ReportMonthly(TDateTime forMonth)
{
    run(Elements::monthlyReport(forMonth, Now()));
    return true;
}

bool TZulFiscalPrinterNovitusXML::ReportByDate(bool, TDateTime fromDate, TDateTime ToDate)
{
    run(Elements::periodicReport(fromDate, ToDate));
    return true;
}
