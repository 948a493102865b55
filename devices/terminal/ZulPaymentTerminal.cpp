// The payment-terminal front: protocol choice and connection, the guarded call of every
// terminal operation, the card slip, the idle drop and the class functions.
#include "devices/terminal/ZulPaymentTerminal.h"

#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "core/ZulFormatSettings.h"
#include "core/ZulIniFiles.h"
#include "devices/ZulMainThreadTimer.h"
#include "devices/terminal/ZulPaymentTerminalEService.h"
#include "core/ZulUtils.h"
#include "platform/ZulMainThread.h"
#include "platform/ZulEndingWait.h"
#include "platform/ZulServedWait.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>

#include <exception>

namespace {

const QString Unknown = QStringLiteral("Nieznany");
const QString NoProtocolText = QStringLiteral("Protokół nie jest obsługiwany!");
const QString EServiceName = QStringLiteral("eService MCX");
const QString PaymentRunningText = QStringLiteral("Trwa przetwarzanie płatności!");
constexpr int32_t UncodedError = 250;
constexpr int32_t SignatureStatus = 5;

// A TCP port of the settings; 0 for a value no port can have.
uint16_t toPort(int32_t lValue)
{
    return lValue >= 0 && lValue <= 0xFFFF ? static_cast<uint16_t>(lValue) : 0;
}

} // namespace

// ---- Life ---------------------------------------------------------------------------------

TZulPaymentTerminal::TZulPaymentTerminal()
{
    if (ZulFormatSettings().DecimalSeparator != QLatin1Char('.')) {
        TZulFormatSettings settings = ZulFormatSettings();
        settings.DecimalSeparator = QLatin1Char('.');
        SetZulFormatSettings(settings);
    }
    fTimer = std::make_unique<ZulMainThreadTimer>(IdleTimerMs, [this] { IdleTick(); });
}

TZulPaymentTerminal::~TZulPaymentTerminal()
{
    fTimer.reset();
    if (const TerminalPtr terminal = this->terminal())
        (void)terminal->Disconnect();
    setTerminal(nullptr);
}

// ---- Class functions ----------------------------------------------------------------------

QStringList TZulPaymentTerminal::getComListArray()
{
    return QStringList{QString()} + TZulFiscalPrinterUtils::getComListArray();
}

QString TZulPaymentTerminal::getComList()
{
    return getComListArray().join(QLatin1Char('|'));
}

QStringList TZulPaymentTerminal::getProtocolsArray()
{
    return {EServiceName};
}

QString TZulPaymentTerminal::getProtocols()
{
    return getProtocolsArray().join(QLatin1Char('|'));
}

QString TZulPaymentTerminal::getSupportedProtocols()
{
    QString text;
    for (const QString &name : getProtocolsArray())
        text += name + QStringLiteral("\r\n");
    return text;
}

QString TZulPaymentTerminal::NoLinkText()
{
    return QStringLiteral("Brak połączenia z terminalem!");
}

QString TZulPaymentTerminal::EncodeString(const QString &S)
{
    const QChar marker(0);
    QString text = S;
    text.replace(QLatin1Char('\r'), marker);
    text.replace(QLatin1Char('\n'), marker);
    text.replace(QString(2, marker), QString(marker));
    text.replace(marker, QLatin1Char('|'));
    return text;
}

// ---- Plumbing -----------------------------------------------------------------------------

void TZulPaymentTerminal::Logs(const QString &S, bool R)
{
    if (fLog)
        fLog(this, QStringLiteral("Terminal: ") + S
                       + (R ? QStringLiteral(" - SUCCESS") : QStringLiteral(" - FAIL ") + LastErrorStr()));
}

void TZulPaymentTerminal::LowLogs(TObject *, const QString &S)
{
    if (fLowLog)
        fLowLog(this, S);
}

void TZulPaymentTerminal::ProcessMessages()
{
    if (fProcEvent)
        fProcEvent();
    else if (ZulOnMainThread())
        QCoreApplication::processEvents();
}

void TZulPaymentTerminal::WaitForEvents()
{
    if (fWaitEvent)
        fWaitEvent();
    else
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TZulPaymentTerminal::offMainThread(const std::function<void()> &lWork)
{
    if (!ZulOnMainThread()) {
        lWork();
        return;
    }
    ZulServeWhile(lWork, [this] { WaitForEvents(); });
}

void TZulPaymentTerminal::Wait(int32_t ATimeOut)
{
    ZulDeviceWait(ATimeOut, TZulFiscalPrinter::WaitStepMs, fProcEvent, fWaitEvent);
}

void TZulPaymentTerminal::TransactionFinished(const TZulCardTransaction &lTransaction)
{
    const QString line = QStringLiteral("Terminal: Transakcja zakończona przed połączeniem: typ ")
                         + QString::number(lTransaction.TransactionType) + QStringLiteral(", wynik ")
                         + QString::number(lTransaction.ResultCode) + QLatin1Char(' ') + lTransaction.ResultText
                         + QStringLiteral(", numer ") + lTransaction.Record.value(0);
    LowLogs(this, line);
    if (fLog)
        fLog(this, line);
    if (fTransactionEvent)
        fTransactionEvent(this, lTransaction);
}

bool TZulPaymentTerminal::LoadSettings(const QString &lFileName)
{
    if (lFileName.isEmpty() || !QFileInfo::exists(lFileName))
        return false;
    const TIniFile ini(lFileName);
    return LoadSettings(&ini, QStringLiteral("TerminalSettings"));
}

bool TZulPaymentTerminal::LoadSettings(const TIniFile *lINI, const QString &lSection)
{
    if (!lINI || lSection.isEmpty())
        return false;
    LowLogs(this, QStringLiteral("Terminal: Load settings from file [") + lINI->FileName() + QLatin1Char(']'));
    fCOMSettings.Read(*lINI, lSection);
    fPrintTransaction = lINI->ReadInteger(lSection, QStringLiteral("PrintTransaction"), 1) == 1;
    return true;
}

// ---- State --------------------------------------------------------------------------------

TZulPaymentTerminal::TerminalPtr TZulPaymentTerminal::terminal() const
{
    return fTerminal.Get();
}

void TZulPaymentTerminal::setTerminal(TerminalPtr lTerminal)
{
    // An operation of another thread may still hold the old object: the last holder frees it.
    fTerminal.Set(std::move(lTerminal));
}

TZulPaymentTerminalBase *TZulPaymentTerminal::Terminal() const
{
    return terminal().get();
}

QString TZulPaymentTerminal::LastErrorStr() const
{
    return fLastErrorStr.Get();
}

int32_t TZulPaymentTerminal::LastErrorCode() const
{
    return LastErrorStr().isEmpty() ? 0 : UncodedError;
}

void TZulPaymentTerminal::setLastError(const QString &lText)
{
    fLastErrorStr.Set(lText);
}

QString TZulPaymentTerminal::COM() const
{
    const TerminalPtr t = terminal();
    return t ? t->COM() : Unknown;
}

QString TZulPaymentTerminal::IP() const
{
    const TerminalPtr t = terminal();
    return t ? t->IP() : Unknown;
}

QString TZulPaymentTerminal::Protocol() const
{
    const TerminalPtr t = terminal();
    return t ? t->Protocol() : Unknown;
}

uint16_t TZulPaymentTerminal::Port() const
{
    const TerminalPtr t = terminal();
    return t ? t->Port() : 0;
}

int32_t TZulPaymentTerminal::lastStatusCode() const
{
    const TerminalPtr t = terminal();
    return t ? t->LastStatusCode() : -1;
}

QString TZulPaymentTerminal::lastStatusStr() const
{
    const TerminalPtr t = terminal();
    return t ? t->LastStatusStr() : Unknown;
}

QString TZulPaymentTerminal::lastStatusExt() const
{
    const TerminalPtr t = terminal();
    return t ? t->LastStatusExt() : Unknown;
}

TZulTerminalStatus TZulPaymentTerminal::lastStatus() const
{
    const TerminalPtr t = terminal();
    return t ? t->LastStatus() : TZulTerminalStatus{-1, Unknown, Unknown};
}

QString TZulPaymentTerminal::lastTransaction() const
{
    const TerminalPtr t = terminal();
    return t ? t->LastTransaction() : Unknown;
}

// ---- The guarded pattern ------------------------------------------------------------------

// A request that may start a charge: once sent, the payment counts as running whatever the
// answer, since the terminal may have taken it.
template <class Call>
bool TZulPaymentTerminal::beginPayment(Call &&call)
{
    fPaymentRunning = true;
    return call();
}

template <class Call>
bool TZulPaymentTerminal::guarded(Kind lKind, const char *lName, Call &&call)
{
    ++fRunning;
    const auto running = qScopeGuard([this] { --fRunning; });
    if (lKind == Kind::Terminal)
        fIdleCount = 0;
    setLastError(QString());
    bool result = false;
    try {
        const TerminalPtr t = terminal();
        if (!t)
            throw ZulError(lKind == Kind::Link ? NoLinkText() : NoProtocolText);
        if (lKind == Kind::Look)
            result = call(*t);
        else
            offMainThread([&] { result = call(*t); });
    } catch (const std::exception &e) {
        setLastError(ZulErrorText(e));
        result = false;
    }
    if (lName)
        Logs(QLatin1String(lName), result);
    raiseIfError();
    return result;
}

void TZulPaymentTerminal::raiseIfError()
{
    const QString text = LastErrorStr();
    if (fRaiseError && !text.isEmpty())
        throw ZulError(text);
}

bool TZulPaymentTerminal::Connected()
{
    return guarded(Kind::Look, nullptr, [](TZulPaymentTerminalBase &t) { return t.Connected(); });
}

bool TZulPaymentTerminal::Disconnect()
{
    return guarded(Kind::Link, "Disconnect", [this](TZulPaymentTerminalBase &t) {
        if (fPaymentRunning)
            throw ZulError(PaymentRunningText);
        if (!t.Connected())
            throw ZulError(NoLinkText());
        const bool result = t.Disconnect();
        setTerminal(nullptr);
        return result;
    });
}

bool TZulPaymentTerminal::fncStatus(int32_t &lStatus, QString &lDesc, QString &lSeq, QStringList *lDescExt)
{
    return guarded(Kind::Terminal, "fncStatus", [&](TZulPaymentTerminalBase &t) {
        const bool result = t.fncStatus(lStatus, lDesc, lSeq, lDescExt);
        // A terminal that reports itself ready runs no payment any more.
        if (result && lStatus == 0)
            fPaymentRunning = false;
        return result;
    });
}

bool TZulPaymentTerminal::fncBegin(double lPrice)
{
    return guarded(Kind::Terminal, "fncBegin",
                   [&](TZulPaymentTerminalBase &t) { return beginPayment([&] { return t.fncBegin(lPrice); }); });
}

bool TZulPaymentTerminal::fncReverseBegin(double lPrice)
{
    return guarded(Kind::Terminal, "fncReverseBegin",
                   [&](TZulPaymentTerminalBase &t) { return beginPayment([&] { return t.fncReverseBegin(lPrice); }); });
}

bool TZulPaymentTerminal::fncRefundBegin(double lPrice)
{
    return guarded(Kind::Terminal, "fncRefundBegin",
                   [&](TZulPaymentTerminalBase &t) { return beginPayment([&] { return t.fncRefundBegin(lPrice); }); });
}

bool TZulPaymentTerminal::fncEnd(int32_t &lTransactionType, int32_t &lStatus, QString &lDesc,
                                 QStringList *lTransaction)
{
    return guarded(Kind::Terminal, "fncEnd", [&](TZulPaymentTerminalBase &t) {
        // The record read while the terminal waits for the signature is not its end yet.
        const bool signing = t.LastStatusCode() == SignatureStatus;
        const bool result = t.fncEnd(lTransactionType, lStatus, lDesc, lTransaction);
        // An end read, accepted or refused, ends the payment.
        if (result && !signing)
            fPaymentRunning = false;
        return result;
    });
}

bool TZulPaymentTerminal::fncDataInput(const QString &lSeq, const QString &lText)
{
    return guarded(Kind::Terminal, "fncDataInput",
                   [&](TZulPaymentTerminalBase &t) { return t.fncDataInput(lSeq, lText); });
}

bool TZulPaymentTerminal::fncConnectTMS()
{
    return guarded(Kind::Terminal, "fncConnectTMS", [](TZulPaymentTerminalBase &t) { return t.fncConnectTMS(); });
}

bool TZulPaymentTerminal::fncBatchRead()
{
    return guarded(Kind::Terminal, "fncBatchRead", [](TZulPaymentTerminalBase &t) { return t.fncBatchRead(); });
}

bool TZulPaymentTerminal::fncTermInfo(QString &lInfo)
{
    return guarded(Kind::Terminal, "fncTermInfo", [&](TZulPaymentTerminalBase &t) { return t.fncTermInfo(lInfo); });
}

bool TZulPaymentTerminal::sendButton(const QString &lButton)
{
    return guarded(Kind::Terminal, "sendButton", [&](TZulPaymentTerminalBase &t) { return t.sendButton(lButton); });
}

// ---- Connection ---------------------------------------------------------------------------

bool TZulPaymentTerminal::failConnect(const QString &lText)
{
    setLastError(lText);
    if (fLog)
        fLog(this, QStringLiteral("Error: ") + lText);
    raiseIfError();
    return false;
}

QString TZulPaymentTerminal::linkText(const QString &lCom, const QString &lIP, int32_t lIPPort) const
{
    return lIP.isEmpty() ? QStringLiteral("na porcie ") + ZulLinkSerial::describe(lCom)
                         : QStringLiteral("z ") + lIP + QLatin1Char(':') + QString::number(lIPPort);
}

bool TZulPaymentTerminal::Connect(const QString &lProtocol, const QString &lCom, const QString &lIP,
                                  int32_t lIPPort, bool lAutoDisconnect)
{
    bool idle = false;
    if (!fConnecting.compare_exchange_strong(idle, true))
        return failConnect(QStringLiteral("Trwa już próba nawiązania połączenia!"));
    const auto connecting = qScopeGuard([this] { fConnecting = false; });
    const TerminalPtr current = terminal();
    if (fPaymentRunning && current && current->Connected())
        return failConnect(PaymentRunningText);
    if (fLog)
        fLog(this, lIP.isEmpty()
                       ? QStringLiteral("Terminal: Nawiązywanie połączenia... [") + lCom
                             + QStringLiteral("], protokół: ") + lProtocol
                       : QStringLiteral("Terminal: Nawiązywanie połączenia z ") + lIP + QLatin1Char(':')
                             + QString::number(lIPPort) + QStringLiteral(", protokół: ") + lProtocol);
    setLastError(QString());
    fLastProtocol.Set(lProtocol);
    fLastCom.Set(lCom);
    fLastIP.Set(lIP);
    fLastIPPort.Set(toPort(lIPPort));
    fLastAutoDisconnect = lAutoDisconnect;
    fIdleCount = 0;
    QString cause;
    try {
        bool connected = false;
        offMainThread([&] { connected = connectProtocol(lProtocol, lCom, lIP, lIPPort, lAutoDisconnect, cause); });
        if (!connected)
            return false;
    } catch (const std::exception &e) {
        // One line tells the failure: the link, the protocol, the error and what the terminal did.
        const QString why = ZulErrorText(e);
        if (fLog)
            fLog(this, QStringLiteral("Terminal: Błąd połączenia ") + linkText(lCom, lIP, lIPPort)
                           + QStringLiteral(", protokół: ") + lProtocol + QStringLiteral(": ") + why
                           + (cause.isEmpty() ? QString() : QStringLiteral(" (") + cause + QLatin1Char(')')));
        setLastError(why);
        raiseIfError();
        return false;
    }
    const bool result = Connected();
    if (!result)
        (void)Disconnect();
    return result;
}

bool TZulPaymentTerminal::connectProtocol(const QString &lProtocol, const QString &lCom, const QString &lIP,
                                          int32_t lIPPort, bool lAutoDisconnect, QString &lCause)
{
    if (const TerminalPtr old = terminal()) {
        (void)old->Disconnect();
        setTerminal(nullptr);
    }
    const QString key = lProtocol.trimmed().toLower();
    if (key != QLatin1String("eservice") && key != QLatin1String("eservice mcx"))
        return failConnect(QStringLiteral("Wybrany protokół nie jest obsługiwany!"));
    const auto protocol = std::make_shared<TZulPaymentTerminalEService>(this, EServiceName);
    protocol->SetClock(fClock);
    setTerminal(protocol);
    (void)protocol->Connect(lCom, lIP, toPort(lIPPort), lAutoDisconnect);
    if (protocol->LastErrorCode() > 0) {
        const QString why = protocol->LastErrorStr();
        lCause = protocol->ConnectCause();
        (void)protocol->Disconnect();
        setTerminal(nullptr);
        throw ZulError(why);
    }
    if (fLog) {
        fLog(this, QStringLiteral("Terminal: Nawiązano połączenie ") + linkText(lCom, lIP, lIPPort)
                       + QStringLiteral(", protokół: ") + lProtocol);
        fLog(this, QStringLiteral("Terminal: ") + protocol->TerminalInfo());
    }
    return true;
}

bool TZulPaymentTerminal::AutoConnect()
{
    if (Connected())
        return true;
    return Connect(lastProtocol(), lastCom(), lastIP(), lastIPPort(), fLastAutoDisconnect);
}

// ---- Idle drop ----------------------------------------------------------------------------

void TZulPaymentTerminal::IdleTick()
{
    // An operation that runs is not idle time; and the tick asks the protocol object itself,
    // so that it never clears the error text an operation left for its caller.
    if (!fLastAutoDisconnect || fRunning > 0 || fPaymentRunning)
        return;
    const TerminalPtr t = terminal();
    if (!t || !t->Connected())
        return;
    if (++fIdleCount < IdleTicks)
        return;
    fIdleCount = 0;
    (void)Disconnect();
}

// ---- Card slip ----------------------------------------------------------------------------

TCardTransactionTexts TZulPaymentTerminal::SlipTexts(int32_t lTransactionType, int32_t lPrintType,
                                                     int32_t lastTerminalStatus, const QStringList &lTransaction)
{
    const auto line = [&lTransaction](int lIndex) { return lTransaction.value(lIndex); };
    const auto flag = [](bool lOn) { return lOn ? QStringLiteral("1") : QString(); };
    const bool accepted = lastTerminalStatus == 0;
    const QString entry = line(8);
    const QString check = line(13);
    const QString brand = line(7);
    const bool master = brand.contains(QLatin1String("master"), Qt::CaseInsensitive);
    const bool visa = brand.contains(QLatin1String("visa"), Qt::CaseInsensitive);

    TCardTransactionTexts texts;
    texts.TransactionCash = line(9);
    texts.TransactionNoDocSale = line(10);
    texts.TransactionNumber = line(0);
    texts.TransactionCode = line(1);
    texts.TransactionMID = line(3);
    texts.TransactionAID = line(16);
    texts.TransactionTC = entry == QLatin1String("P") && accepted ? line(15) : QString();
    texts.TransactionNoCard = line(7) + line(4);
    texts.TransactionSale = CorrectD2S(TZulUtils::S2I(line(12), 0) / 100.0, 2);
    texts.TransactionSaleCurrency = line(22);
    texts.TransactionCharge = flag(lPrintType == 2 || (check == QLatin1String("?") && lTransactionType == 1));
    if (lPrintType == 2)
        texts.TransactionSignatureNotRequired = QStringLiteral("0");
    else
        texts.TransactionSignatureNotRequired = flag(check == QLatin1String("?") && !accepted);
    texts.TransactionAAC = entry == QLatin1String("P") && !accepted ? line(15) : QString();
    if (check == QLatin1String("A") || check == QLatin1String("B"))
        texts.TransactionPIN = accepted ? QStringLiteral("1") : QStringLiteral("0");
    const bool refusable = check == QLatin1String("A") || check == QLatin1String("B") || check == QLatin1String("?");
    texts.TransactionRefusal = flag(refusable && !accepted);
    texts.TransactionAnnulled = flag((check == QLatin1String("@") || check == QLatin1String("B")) && !accepted);
    texts.TransactionARQC = entry == QLatin1String("B") ? line(15) : QString();
    texts.TransactionMasterContactless = flag(entry == QLatin1String("B") && master);
    texts.TransactionVISAContactless = flag(entry == QLatin1String("B") && !master && visa);
    texts.TransactionDate = line(5);
    texts.TransactionTime = line(6);
    return texts;
}

void TZulPaymentTerminal::PrintTransactionData(int32_t lTransactionType, int32_t lPrintType,
                                               int32_t lastTerminalStatus, const QStringList &lTransaction,
                                               TZulFiscalPrinter &lPrinter)
{
    (void)lPrinter.CardTransactionPrint(lTransactionType, lPrintType,
                                        SlipTexts(lTransactionType, lPrintType, lastTerminalStatus, lTransaction));
}
