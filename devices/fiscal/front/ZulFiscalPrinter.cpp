// The fiscal-printer front: driver choice and connection, the guarded call of every driver
// operation, the front's own document logic, the Bluetooth preparation and the keep-alive.
#include "devices/fiscal/front/ZulFiscalPrinter.h"

#include "core/ZulError.h"
#include "core/ZulFormatSettings.h"
#include "core/ZulIniFiles.h"
#include "platform/ZulLinkBluetooth.h"
#include "devices/ZulMainThreadTimer.h"
#include "devices/fiscal/front/ZulLineAdjustment.h"
#include "core/ZulUtils.h"
#include "platform/ZulMainThread.h"
#include "platform/ZulEndingWait.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringBuilder>

#include <utility>

namespace {

// LastErrorCode of an error text that carries no code of its own.
constexpr int32_t kUncodedError = 250;
const QString kCodePrefix = QStringLiteral("#E");

QString noConnectionText()
{
    return TZulFiscalPrinter::TTL(TZulFiscalPrinterBase::NoLinkText());
}

QString noProtocolText()
{
    return TZulFiscalPrinter::TTL(QStringLiteral("Protokół nie jest obsługiwany!"));
}

// A TCP port of the settings; 0 for a value no port can have.
uint16_t toPort(int32_t lValue)
{
    return lValue >= 0 && lValue <= 0xFFFF ? static_cast<uint16_t>(lValue) : 0;
}

// ---- Device status texts -----------------------------------------------------------------------

struct StatusText
{
    int32_t code;
    const char *text;
};

constexpr StatusText kStatusTexts[] = {
    {1, "Podniesiona dźwignia"},
    {2, "Brak dostępu do mechanizmu"},
    {3, "Podniesiona pokrywa"},
    {4, "Brak papieru kopia"},
    {5, "Brak papieru oryginał"},
    {6, "Nieodpowiednia temperatura lub zasilanie"},
    {7, "Chwilowy zanik zasilania"},
    {8, "Błąd obcinacza"},
    {9, "Błąd zasilacza"},
    {10, "Podniesiona pokrywa przy zasilaniu"},
};

QString statusText(int32_t lCode)
{
    for (const StatusText &status : kStatusTexts)
        if (status.code == lCode)
            return TZulFiscalPrinter::TTL(QString::fromUtf8(status.text));
    return TZulFiscalPrinter::TTL(QStringLiteral("Nieznany błąd statusu drukarki: ")) + QString::number(lCode);
}

// ---- Protocol keywords -------------------------------------------------------------------------

struct DriverRule
{
    const char *keyword;
    bool prefix;  // the keyword begins with it; otherwise equals it
    TZulFiscalDriver driver;
    const char *protocol;
    int32_t mode;
};

// Tested in this order; the first match wins.
constexpr DriverRule kDriverRules[] = {
    {"symulacja", false, TZulFiscalDriver::Simulate, "Simulation", 0},
    {"simulate", false, TZulFiscalDriver::Simulate, "Simulation", 0},
    {"simulation", false, TZulFiscalDriver::Simulate, "Simulation", 0},
    {"farex", false, TZulFiscalDriver::Farex, "Farex", 0},
    {"posnet", false, TZulFiscalDriver::Posnet, "Posnet", 0},
    {"posnetonline", false, TZulFiscalDriver::PosnetOnline, "PosnetOnline", 0},
    {"posnet online", false, TZulFiscalDriver::PosnetOnline, "PosnetOnline", 0},
    {"zulprinter", false, TZulFiscalDriver::NetworkPrinter, "zulPrinter", 0},
    {"novitus (xml)", false, TZulFiscalDriver::NovitusXML, "NovitusXML", 0},
    {"novitus online (xml)", false, TZulFiscalDriver::NovitusXML, "NovitusXML", 1},
    {"thermal", true, TZulFiscalDriver::Thermal, "Thermal", 0},
    {"innova", true, TZulFiscalDriver::Thermal, "Innova", 0},
    {"novitus", true, TZulFiscalDriver::Thermal, "Novitus", 0},
    {"elzab (thermal)", false, TZulFiscalDriver::Thermal, "Elzab", 0},
    {"epson (thermal)", false, TZulFiscalDriver::Thermal, "Epson", 0},
    {"emar (thermal)", false, TZulFiscalDriver::Thermal, "Emar", 0},
    {"elzab", false, TZulFiscalDriver::Elzab, "Elzab", 0},
};

// ---- Text of non-fiscal printouts ---------------------------------------------------------------

// Lines separated by "|": break tags and line breaks become "|", other markup goes, and no
// "|" is left at the end.
QString formText(const QString &S)
{
    QString text = S.trimmed();
    for (const char *lineBreak : {"<br>", "<br/>", "<br />"})
        text.replace(QLatin1String(lineBreak), QStringLiteral("|"), Qt::CaseInsensitive);
    // Line breaks of plain text are kept, so that they become "|" below.
    text = TZulUtils::TrimHTML(text, true);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("|"));
    text.replace(QLatin1Char('\r'), QLatin1Char('|'));
    text.replace(QLatin1Char('\n'), QLatin1Char('|'));
    while (text.endsWith(QLatin1Char('|')))
        text.chop(1);
    return text;
}

} // namespace

// ---- Life and plumbing -------------------------------------------------------------------------

TZulFiscalPrinter::TZulFiscalPrinter()
{
    if (ZulFormatSettings().DecimalSeparator != QLatin1Char('.')) {
        TZulFormatSettings settings = ZulFormatSettings();
        settings.DecimalSeparator = QLatin1Char('.');
        SetZulFormatSettings(settings);
    }
    TZulFiscalDriverRegistry::RegisterAll();
    fTimer = std::make_unique<ZulMainThreadTimer>(KeepAliveMs, [this] { KeepAliveTick(); }, false);
}

TZulFiscalPrinter::~TZulFiscalPrinter()
{
    // No tick may reach a driver that is being freed; the driver may still use the socket.
    fTimer.reset();
    fPrinter.reset();
    fRetiredPrinters.clear();
    fBluetoothSocket.reset();
    fRetiredSockets.clear();
}

QString TZulFiscalPrinter::TTL(const QString &S)
{
    return TZulFiscalPrinterBase::TTL(S);
}

void TZulFiscalPrinter::Logs(const QString &S, bool R)
{
    if (!fLog)
        return;
    // Each line made in one allocation: the printer logs every call it runs.
    const QString prefix = TTL(QStringLiteral("Fiskal:"));
    if (R)
        fLog(this, prefix % QLatin1Char(' ') % S % QLatin1String(" - SUCCESS"));
    else
        fLog(this, prefix % QLatin1Char(' ') % S % QLatin1String(" - FAIL ") % LastErrorStr());
}

void TZulFiscalPrinter::LowLogs(TObject *, const QString &S)
{
    if (fLowLog)
        fLowLog(this, S);
}

void TZulFiscalPrinter::ProcessMessages()
{
    if (fProcessMessages)
        fProcessMessages();
    else if (ZulOnMainThread())
        QCoreApplication::processEvents();
}

void TZulFiscalPrinter::Wait(int32_t ATimeOut)
{
    ZulDeviceWait(ATimeOut, WaitStepMs, fProcessMessages, fWaitEvent);
}

QString TZulFiscalPrinter::getSupportedProtocols() const
{
    QString text;
    for (const QString &name : getProtocolsArray())
        text += name + QStringLiteral("\r\n");
    return text;
}

bool TZulFiscalPrinter::LoadSettings(const TIniFile *lINI, const QString &lSection)
{
    if (!lINI || lSection.isEmpty())
        return false;
    LowLogs(this, TTL(QStringLiteral("Fiskal:")) + QStringLiteral(" Load settings from file [") + lINI->FileName()
                      + QLatin1Char(']'));
    fCOMSettings.Read(*lINI, lSection);
    fFarexLibrary = lINI->ReadString(lSection, QStringLiteral("FarexLibrary"), fFarexLibrary); // Farex driver
    fElzabLibrary = lINI->ReadString(lSection, QStringLiteral("ElzabLibrary"), fElzabLibrary); // Elzab driver
    return true;
}

bool TZulFiscalPrinter::LoadSettings(const QString &lFileName)
{
    if (lFileName.isEmpty() || !QFileInfo::exists(lFileName))
        return false;
    const TIniFile ini(lFileName);
    return LoadSettings(&ini, QStringLiteral("Settings"));
}

// ---- Operations in progress -------------------------------------------------------------------

// Drivers wait with the message pump running, so a pumped command may disconnect or replace
// the driver that an operation further down the stack is using. Such a driver is retired
// and freed only when the outermost operation has returned.
class TZulFiscalPrinter::CallScope
{
public:
    explicit CallScope(TZulFiscalPrinter &lFront) : fFront(lFront) { ++fFront.fCallDepth; }
    ~CallScope()
    {
        if (--fFront.fCallDepth == 0) {
            fFront.fRetiredPrinters.clear();
            fFront.fRetiredSockets.clear();
        }
    }
    CallScope(const CallScope &) = delete;
    CallScope &operator=(const CallScope &) = delete;

private:
    TZulFiscalPrinter &fFront;
};

void TZulFiscalPrinter::retirePrinter()
{
    if (fPrinter)
        fRetiredPrinters.push_back(std::move(fPrinter));
    fPrinterChoice = {};
    fTimer->setActive(false);
}

// ---- The guarded pattern -----------------------------------------------------------------------

template <class Call>
bool TZulFiscalPrinter::guarded(Check lCheck, const QString &lName, Call &&call)
{
    const CallScope scope(*this);
    fLastErrorStr.clear();
    bool result = false;
    try {
        requireConnection(lCheck);
        result = call(requirePrinter());
    } catch (const std::exception &e) {
        fLastErrorStr = ZulErrorText(e);
        result = false;
    }
    if (!lName.isEmpty())
        Logs(lName, result);
    raiseIfError();
    return result;
}

void TZulFiscalPrinter::requireConnection(Check lCheck)
{
    if ((lCheck == Check::Connected && !Connected()) || (lCheck == Check::FastConnected && !FastConnected()))
        throw ZulError(noConnectionText());
}

TZulFiscalPrinterBase &TZulFiscalPrinter::requirePrinter()
{
    if (!fPrinter)
        throw ZulError(noProtocolText());
    return *fPrinter;
}

void TZulFiscalPrinter::logError(const QString &lText)
{
    if (fLog)
        fLog(this, QStringLiteral("Error: ") + lText);
}

void TZulFiscalPrinter::raiseIfError()
{
    // The stored text decides: a coded error with an empty message is still an error.
    if (fRaiseError && !fLastErrorStr.isEmpty())
        throw ZulError(LastErrorStr());
}

bool TZulFiscalPrinter::failConnect(const QString &lText)
{
    fLastErrorStr = lText;
    logError(lText);
    raiseIfError();
    return false;
}

// ---- Errors ------------------------------------------------------------------------------------

QString TZulFiscalPrinter::LastErrorStr() const
{
    if (!fLastErrorStr.startsWith(kCodePrefix))
        return fLastErrorStr;
    const qsizetype end = fLastErrorStr.indexOf(QLatin1Char('#'), kCodePrefix.size());
    return end < 0 ? fLastErrorStr.mid(kCodePrefix.size()) : fLastErrorStr.mid(end + 1);
}

int32_t TZulFiscalPrinter::LastErrorCode() const
{
    if (fLastErrorStr.isEmpty())
        return 0;
    if (!fLastErrorStr.startsWith(kCodePrefix))
        return kUncodedError;
    const qsizetype end = fLastErrorStr.indexOf(QLatin1Char('#'), kCodePrefix.size());
    const QString number = end < 0 ? fLastErrorStr.mid(kCodePrefix.size())
                                   : fLastErrorStr.mid(kCodePrefix.size(), end - kCodePrefix.size());
    bool ok = false;
    const int32_t code = number.toInt(&ok);
    return ok ? code : kUncodedError;
}

// ---- Connection --------------------------------------------------------------------------------

TZulFiscalDriverChoice TZulFiscalPrinter::ChooseDriver(const QString &lProtocol)
{
    const QString keyword = lProtocol.trimmed().toLower();
    for (const DriverRule &rule : kDriverRules) {
        const QLatin1String key(rule.keyword);
        if (rule.prefix ? keyword.startsWith(key) : keyword == key)
            return {rule.driver, QString::fromLatin1(rule.protocol), rule.mode};
    }
    return {};
}

std::unique_ptr<TZulFiscalPrinterBase> TZulFiscalPrinter::makeDriver(const TZulFiscalDriverChoice &lChoice)
{
    if (lChoice.Driver == TZulFiscalDriver::None)
        return nullptr;
    if (fDriverFactory)
        return fDriverFactory(this, lChoice);
    // A driver that reads its own replies must have no receive thread beside it. The drivers
    // this program does not carry are not registered: they answer as an unknown protocol does.
    if (TZulFiscalDriverRegistry::ReadsOwnReplies(lChoice.Driver))
        fBlocking = true;
    const QString library = lChoice.Driver == TZulFiscalDriver::Elzab ? fElzabLibrary : fFarexLibrary;
    return TZulFiscalDriverRegistry::Make(lChoice.Driver, {this, lChoice.Protocol, library, lChoice.Mode});
}

bool TZulFiscalPrinter::Connect(const QString &lProtocol, const QString &lCom, const QString &lIP, int32_t lIPPort,
                                const QString &lCharset, bool lPrintVATID, bool lAutoDisconnect, bool lPrintVATIDLine)
{
    if (fConnecting)
        return failConnect(TTL(QStringLiteral("Trwa już próba nawiązania połączenia!")));
    parseBluetoothPort(lCom);
    logConnecting(lCom, lIP, lIPPort);

    fConnecting = true;
    const auto connectingEnds = qScopeGuard([this] { fConnecting = false; });
    fLastErrorStr.clear();
    fLastProtocol = lProtocol;
    fLastCom = lCom;
    fLastIP = lIP;
    fLastIPPort = toPort(lIPPort);
    fLastCharset = lCharset;
    fLastPrintVATID = lPrintVATID;
    fLastAutoDisconnect = lAutoDisconnect;
    fLastPrintVATIDLine = lPrintVATIDLine;
    const QString keyword = lProtocol.trimmed().toLower();

    const CallScope scope(*this);
    // The new driver takes the old one's place; the old one goes first, so that it cannot
    // close a link the new one uses.
    retirePrinter();
    if (!fBluetoothDevice.isEmpty()) {
        const QString failure = prepareBluetooth();
        if (!failure.isEmpty()) {
            fLastErrorStr = failure;
            raiseIfError();
            return false;
        }
    }
    bool made = false;
    try {
        made = connectDriver(keyword, lCom, lIP, lIPPort, lCharset, lAutoDisconnect);
    } catch (const std::exception &e) {
        // The line names why the device did not answer as it should, when its driver knows.
        const QString cause = fPrinter ? fPrinter->ConnectCause() : QString();
        if (fLog)
            fLog(this, linkDescription(false, lIP) +
                           (cause.isEmpty() ? QString() : QStringLiteral(" (") + cause + QLatin1Char(')')));
        return failConnect(ZulErrorText(e));
    }
    if (!made)
        return failConnect(TTL(QStringLiteral("Wybrany protokół nie jest obsługiwany!")));
    if (!fPrinter)  // a command pumped meanwhile disconnected it
        return failConnect(noConnectionText());

    fPrinter->SetPrintVATID(lPrintVATID);
    fPrinter->SetPrintVATIDLine(lPrintVATIDLine);
    if (Connected())
        return true;
    static_cast<void>(Disconnect());
    return failConnect(noConnectionText());
}

bool TZulFiscalPrinter::connectDriver(const QString &lKeyword, const QString &lCom, const QString &lIP,
                                      int32_t lIPPort, const QString &lCharset, bool lAutoDisconnect)
{
    fPrinterChoice = ChooseDriver(lKeyword);
    fPrinter = makeDriver(fPrinterChoice);
    fTimer->setActive(PingInterval() > 0);
    if (!fPrinter)
        return false;
    TZulFiscalPrinterBase &printer = *fPrinter;
    printer.SetTerminalCode(fTerminalCode);
    printer.SetCOMSettings(fCOMSettings);
    // A driver reports a failed connect by raising or by its LastErrorCode; a connect that
    // merely answers false is caught by the Connected test at the end.
    static_cast<void>(printer.Connect(lCom, lIP, toPort(lIPPort), lAutoDisconnect));
    if (printer.LastErrorCode() > 0)
        throw ZulError(printer.LastErrorStr());
    if (fLog)
        fLog(this, linkDescription(true, lIP));
    logDeviceIdentity(printer, lKeyword);
    if (!lCharset.isEmpty())
        printer.SetCharSet(lCharset);
    return true;
}

bool TZulFiscalPrinter::AutoConnect()
{
    bool connected = false;
    try {
        connected = Connected();
    } catch (const ZulError &) {
        // Under RaiseError a front without a working driver raises here: it is what
        // AutoConnect is for.
    }
    if (connected)
        return true;
    return Connect(fLastProtocol, fLastCom, fLastIP, fLastIPPort, fLastCharset, fLastPrintVATID,
                   fLastAutoDisconnect, fLastPrintVATIDLine);
}

void TZulFiscalPrinter::parseBluetoothPort(const QString &lCom)
{
    fBluetoothDevice.clear();
    if (!lCom.startsWith(QLatin1Char('@')))
        return;
    const QString rest = lCom.mid(1);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash >= 1) {
        fBluetoothDevice = rest.left(slash).replace(QLatin1Char('-'), QLatin1Char(':'));
        fBluetoothName = rest.mid(slash + 1);
    } else {
        fBluetoothName = rest;
        fBluetoothDevice = QStringLiteral("@");
    }
}

void TZulFiscalPrinter::logConnecting(const QString &lCom, const QString &lIP, int32_t lIPPort)
{
    if (!fLog)
        return;
    const QString connecting = TTL(QStringLiteral("Nawiązywanie połączenia..."));
    const QString fiscal = TTL(QStringLiteral("Fiskal:")) + QLatin1Char(' ');
    if (!lIP.isEmpty() && lIPPort > 0)
        fLog(this, fiscal + connecting + QStringLiteral(" [") + lIP + QLatin1Char(':') + QString::number(lIPPort)
                       + QLatin1Char(']'));
    else if (!fBluetoothDevice.isEmpty())
        fLog(this,
             QStringLiteral("Bluetooth: ") + connecting + QStringLiteral(" [") + fBluetoothName + QLatin1Char(']'));
    else if (!lCom.isEmpty())
        fLog(this, fiscal + connecting + QStringLiteral(" [") + ZulLinkSerial::describe(lCom) + QLatin1Char(']'));
    else
        fLog(this, fiscal + connecting);
}

QString TZulFiscalPrinter::linkDescription(bool lConnected, const QString &lIP) const
{
    const TZulFiscalPrinterBase *printer = fPrinter.get();
    const QString port = printer ? QString::number(printer->Port()) : QString();
    const QString towards =
        TTL(lConnected ? QStringLiteral("Nawiązano połączenie z ") : QStringLiteral("Błąd połączenia z "));
    QString where;
    if (!fBluetoothDevice.isEmpty())
        where = towards + fBluetoothName + (lConnected ? QString() : QLatin1Char(':') + port);
    else if (!lIP.isEmpty())
        where = towards + (printer ? printer->IP() : QString()) + QLatin1Char(':') + port;
    else if (printer && !printer->COM().isEmpty())
        where = TTL(lConnected ? QStringLiteral("Nawiązano połączenie na porcie ")
                               : QStringLiteral("Błąd połączenia na porcie "))
                + ZulLinkSerial::describe(printer->COM());
    else
        where = TTL(lConnected ? QStringLiteral("Nawiązano połączenie") : QStringLiteral("Błąd połączenia"));
    // What is not known (a device without a port, no driver) is left out rather than left blank.
    const QString protocol = printer ? printer->Protocol() : QString();
    if (protocol.isEmpty())
        return TTL(QStringLiteral("Fiskal:")) + QLatin1Char(' ') + where;
    return TTL(QStringLiteral("Fiskal:")) + QLatin1Char(' ') + where + QStringLiteral(", ")
           + TTL(QStringLiteral("protokół: ")) + protocol;
}

void TZulFiscalPrinter::logDeviceIdentity(TZulFiscalPrinterBase &lPrinter, const QString &lKeyword)
{
    QString name;
    TDateTime date = 0;
    static_cast<void>(lPrinter.GetVersionName(name));
    static_cast<void>(lPrinter.GetDateTime(date));
    if (!fLog)
        return;
    fLog(this, QStringLiteral("  Name: ") + name);
    fLog(this, QStringLiteral("  Date: ") + DateTimeToStr(date));
    const bool online = name.toLower().contains(QLatin1String("online"));
    if (lKeyword == QLatin1String("posnet") && online)
        fLog(this, QStringLiteral("  ") + TTL(QStringLiteral("OSTRZEŻENIE: Czy to nie jest drukarka ONLINE??")));
    if ((lKeyword == QLatin1String("posnet online") || lKeyword == QLatin1String("posnetonline")) && !online)
        fLog(this, QStringLiteral("  ") + TTL(QStringLiteral("OSTRZEŻENIE: Czy to na pewno drukarka ONLINE??")));
}

// ---- Bluetooth ---------------------------------------------------------------------------------

QString TZulFiscalPrinter::prepareBluetooth()
{
    WaitForDiscoveryEnd(BluetoothDiscoveryWaitMs);
    if (!findBluetoothDevice()) {
        static_cast<void>(getComBluetoothListArray(BluetoothDiscoveryMs, true));
        if (!findBluetoothDevice()) {
            const QString text =
                QStringLiteral("Bluetooth: Device not found!... [") + fBluetoothDevice + QLatin1Char(']');
            if (fLog)
                fLog(this, text);
            return text;
        }
    }
    const std::shared_ptr<ZulBluetoothPairing> pairing = ZulBluetoothPairing::current();
    if (!pairing->isPaired(fBluetoothDevice)) {
        if (fLog)
            fLog(this, QStringLiteral("Bluetooth: Pairing... [") + fBluetoothName + QLatin1Char(']'));
        if (!pairing->pair(fBluetoothDevice, BluetoothPairingTimeoutMs)) {
            const QString text = QStringLiteral("Bluetooth: Fail!");
            if (fLog)
                fLog(this, text);
            return text;
        }
        if (fLog)
            fLog(this, QStringLiteral("Bluetooth: Success!"));
        Wait(300);
    }
    // A socket made for another device would reach the wrong printer.
    if (!fBluetoothSocket || fBluetoothSocketDevice != fBluetoothDevice)
        openBluetoothService(*pairing);
    return {};
}

bool TZulFiscalPrinter::findBluetoothDevice()
{
    const ZulBluetoothService *service = BluetoothService();
    if (!service)
        return false;
    for (const ZulBluetoothDeviceInfo &device : service->discoveredDevices())
        if (device.address.compare(fBluetoothDevice, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TZulFiscalPrinter::openBluetoothService(ZulBluetoothPairing &lPairing)
{
    try {
        const QList<ZulBluetoothPairing::Service> services =
            lPairing.services(fBluetoothDevice, BluetoothPairingTimeoutMs);
        if (services.isEmpty())
            throw ZulError(QStringLiteral("no service found"));
        const ZulBluetoothPairing::Service &service = services.last();
        if (fLog)
            fLog(this, QStringLiteral("Bluetooth: Service(") + service.name + QLatin1Char('/') + service.uuid
                           + QStringLiteral(")!"));
        if (fBluetoothSocket)
            fRetiredSockets.push_back(std::move(fBluetoothSocket));
        fBluetoothSocket = std::make_unique<ZulLinkBluetooth>();
        fBluetoothSocketDevice = fBluetoothDevice;
        fBluetoothChannel = service.channel;
    } catch (const std::exception &e) {
        if (fLog)
            fLog(this, QStringLiteral("Bluetooth: Error! ") + ZulErrorText(e));
    }
}

ILink *TZulFiscalPrinter::BluetoothSocket()
{
    return fBluetoothSocket.get();
}

bool TZulFiscalPrinter::ConnectBluetoothSocket(int timeoutMs)
{
    return fBluetoothSocket &&
           fBluetoothSocket->open(fBluetoothSocketDevice, fBluetoothChannel, timeoutMs, [this] { ProcessMessages(); });
}

void TZulFiscalPrinter::SetBluetoothPairing(std::shared_ptr<ZulBluetoothPairing> lPairing)
{
    ZulBluetoothPairing::setCurrent(std::move(lPairing));
}

// ---- Keep-alive --------------------------------------------------------------------------------

void TZulFiscalPrinter::KeepAliveTick()
{
    TZulFiscalPrinterBase *printer = fPrinter.get();
    if (!printer || printer->PingInterval() <= 0)
        return;
    const CallScope scope(*this);
    printer->SetPingStep(printer->PingStep() - 1);
    if (printer->PingStep() > 0)
        return;
    // Nothing may leave a timer's handler: an error of the device goes to the main log.
    try {
        printer->Ping();
    } catch (const std::exception &e) {
        logError(ZulErrorText(e));
    }
    printer->SetPingStep(printer->PingInterval());
}

// ---- Transaction lock --------------------------------------------------------------------------

bool TZulFiscalPrinter::LockTransaction()
{
    if (!fPrinter)
        throw ZulError(noProtocolText());
    const CallScope scope(*this);
    fLastErrorStr.clear();
    try {
        const bool documentOpen = fPrinter->InTransaction();
        if (fLockTransaction || documentOpen)
            fLastErrorStr = LockedText(fLockTransaction, documentOpen);
    } catch (const std::exception &e) {
        fLastErrorStr = ZulErrorText(e);
    }
    if (fLastErrorStr.isEmpty()) {
        int32_t code = 0;
        if (DeviceStatusCode(code, true)) {
            fLockTransaction = true;
            fCountUnanswered = false;
            return true;
        }
    }
    Logs(QStringLiteral("LockTransaction"), false);
    raiseIfError();
    return false;
}

QString TZulFiscalPrinter::LockedText(bool lLocked, bool lDocumentOpen)
{
    return TTL(QStringLiteral("Drukarka fiskalna zablokowana! Trwa wydruk!")) + QStringLiteral(" (") +
           (lLocked ? QStringLiteral("A") : QString()) + (lDocumentOpen ? QStringLiteral("B") : QString()) +
           QLatin1Char(')');
}

bool TZulFiscalPrinter::UnlockTransaction()
{
    fLockTransaction = false;
    return true;
}

// ---- Guarded operations ------------------------------------------------------------------------

bool TZulFiscalPrinter::Connected()
{
    return guarded(Check::None, QString(), [](TZulFiscalPrinterBase &p) { return p.Connected(); });
}

bool TZulFiscalPrinter::FastConnected()
{
    return guarded(Check::None, QString(), [](TZulFiscalPrinterBase &p) { return p.FastConnected(); });
}

bool TZulFiscalPrinter::Disconnect()
{
    return guarded(Check::None, QStringLiteral("Disconnect"), [this](TZulFiscalPrinterBase &p) {
        const bool result = p.Disconnect();
        fTerminalCode = p.TerminalCode();
        retirePrinter();
        return result;
    });
}

bool TZulFiscalPrinter::DeviceStatusCode(int32_t &lCode, bool lRaise)
{
    lCode = 0;
    return guarded(Check::None, QStringLiteral("DeviceStatusCode"), [&](TZulFiscalPrinterBase &p) {
        const bool result = p.DeviceStatusCode(lCode);
        if (lRaise && lCode > 0)
            throw ZulError(statusText(lCode));
        return result;
    });
}

bool TZulFiscalPrinter::InFiscalization()
{
    return guarded(Check::Connected, QStringLiteral("InFiscalization"),
                   [](TZulFiscalPrinterBase &p) { return p.InFiscalization(); });
}

bool TZulFiscalPrinter::Feed(int32_t lLine)
{
    return guarded(Check::Connected, QStringLiteral("Feed"), [&](TZulFiscalPrinterBase &p) { return p.Feed(lLine); });
}

bool TZulFiscalPrinter::OpenDrawer()
{
    return guarded(Check::Connected, QStringLiteral("OpenDrawer"),
                   [](TZulFiscalPrinterBase &p) { return p.OpenDrawer(); });
}

bool TZulFiscalPrinter::PaperFeed()
{
    return guarded(Check::Connected, QStringLiteral("PaperFeed"),
                   [](TZulFiscalPrinterBase &p) { return p.PaperFeed(); });
}

bool TZulFiscalPrinter::Beep()
{
    return guarded(Check::Connected, QStringLiteral("Beep"), [](TZulFiscalPrinterBase &p) { return p.Beep(); });
}

bool TZulFiscalPrinter::GetDateTime(TDateTime &lDate)
{
    return guarded(Check::Connected, QStringLiteral("GetDateTime"),
                   [&](TZulFiscalPrinterBase &p) { return p.GetDateTime(lDate); });
}

bool TZulFiscalPrinter::SetDateTime(TDateTime newDate)
{
    return guarded(Check::Connected, QStringLiteral("SetDateTime"),
                   [&](TZulFiscalPrinterBase &p) { return p.SetDateTime(newDate); });
}

bool TZulFiscalPrinter::GetVersionName(QString &lName)
{
    return guarded(Check::Connected, QStringLiteral("GetVersionName"),
                   [&](TZulFiscalPrinterBase &p) { return p.GetVersionName(lName); });
}

bool TZulFiscalPrinter::GetVATRates(QString &lVAT)
{
    lVAT.clear();
    return guarded(Check::Connected, QStringLiteral("GetVATRates"), [&](TZulFiscalPrinterBase &p) {
        QStringList rates;
        // The rates read so far are handed over also when the driver fails.
        const auto handOver = qScopeGuard([&] {
            for (const QString &rate : rates)
                lVAT += rate + QLatin1Char('#');
        });
        return p.GetVAT(rates);
    });
}

bool TZulFiscalPrinter::GetVAT(QStringList &L)
{
    return guarded(Check::Connected, QStringLiteral("GetVAT"), [&](TZulFiscalPrinterBase &p) { return p.GetVAT(L); });
}

bool TZulFiscalPrinter::SetVAT(const QStringList &L)
{
    return guarded(Check::Connected, QStringLiteral("SetVAT"), [&](TZulFiscalPrinterBase &p) { return p.SetVAT(L); });
}

bool TZulFiscalPrinter::GetHeader(QString &lHeader)
{
    return guarded(Check::Connected, QStringLiteral("GetHeader"),
                   [&](TZulFiscalPrinterBase &p) { return p.GetHeader(lHeader); });
}

bool TZulFiscalPrinter::SetHeader(const QString &lHeader)
{
    return guarded(Check::Connected, QStringLiteral("SetHeader"),
                   [&](TZulFiscalPrinterBase &p) { return p.SetHeader(lHeader); });
}

bool TZulFiscalPrinter::GetFooter(QString &lFooter)
{
    return guarded(Check::Connected, QStringLiteral("GetFooter"),
                   [&](TZulFiscalPrinterBase &p) { return p.GetFooter(lFooter); });
}

bool TZulFiscalPrinter::SetFooter(const QString &lFooter)
{
    return guarded(Check::Connected, QStringLiteral("SetFooter"),
                   [&](TZulFiscalPrinterBase &p) { return p.SetFooter(lFooter); });
}

bool TZulFiscalPrinter::ChangeProtocolTo(const QString &lProtocol)
{
    return guarded(Check::Connected, QStringLiteral("ChangeProtocolTo"),
                   [&](TZulFiscalPrinterBase &p) { return p.ChangeProtocolTo(lProtocol); });
}

bool TZulFiscalPrinter::CheckOptions(const QString &lOpt)
{
    return guarded(Check::None, QStringLiteral("CheckOptions"),
                   [&](TZulFiscalPrinterBase &p) { return p.CheckOptions(lOpt); });
}

bool TZulFiscalPrinter::SetContext(const QString &lS)
{
    return guarded(Check::None, QStringLiteral("SetContext"),
                   [&](TZulFiscalPrinterBase &p) { return p.SetContext(lS); });
}

bool TZulFiscalPrinter::GetPLUMaxLen(int32_t &Len)
{
    return guarded(Check::None, QStringLiteral("GetPLUMaxLen"),
                   [&](TZulFiscalPrinterBase &p) { return p.GetPLUMaxLen(Len); });
}

bool TZulFiscalPrinter::GetPLU(const QString &lNumber, QStringList &lList)
{
    return guarded(Check::None, QStringLiteral("GetPLU"),
                   [&](TZulFiscalPrinterBase &p) { return p.GetPLU(lNumber, lList); });
}

bool TZulFiscalPrinter::SetPLU(const QString &lNumber, const QStringList &lList)
{
    return guarded(Check::None, QStringLiteral("SetPLU"),
                   [&](TZulFiscalPrinterBase &p) { return p.SetPLU(lNumber, lList); });
}

bool TZulFiscalPrinter::DelPLU(const QString &lNumber)
{
    return guarded(Check::None, QStringLiteral("DelPLU"), [&](TZulFiscalPrinterBase &p) { return p.DelPLU(lNumber); });
}

bool TZulFiscalPrinter::GetUSER(const QString &lNumber, QStringList &lList)
{
    return guarded(Check::None, QStringLiteral("GetUSER"),
                   [&](TZulFiscalPrinterBase &p) { return p.GetUSER(lNumber, lList); });
}

bool TZulFiscalPrinter::SetUSER(const QString &lNumber, const QStringList &lList)
{
    return guarded(Check::None, QStringLiteral("SetUSER"),
                   [&](TZulFiscalPrinterBase &p) { return p.SetUSER(lNumber, lList); });
}

bool TZulFiscalPrinter::DelUSER(const QString &lNumber)
{
    return guarded(Check::None, QStringLiteral("DelUSER"), [&](TZulFiscalPrinterBase &p) { return p.DelUSER(lNumber); });
}

bool TZulFiscalPrinter::GetGROUP(const QString &lNumber, QStringList &lList)
{
    return guarded(Check::None, QStringLiteral("GetGROUP"),
                   [&](TZulFiscalPrinterBase &p) { return p.GetGROUP(lNumber, lList); });
}

bool TZulFiscalPrinter::SetGROUP(const QString &lNumber, const QStringList &lList)
{
    return guarded(Check::None, QStringLiteral("SetGROUP"),
                   [&](TZulFiscalPrinterBase &p) { return p.SetGROUP(lNumber, lList); });
}

bool TZulFiscalPrinter::DelGROUP(const QString &lNumber)
{
    return guarded(Check::None, QStringLiteral("DelGROUP"),
                   [&](TZulFiscalPrinterBase &p) { return p.DelGROUP(lNumber); });
}

bool TZulFiscalPrinter::sendCMD(const QByteArray &S, bool lCRC, QString &lResult)
{
    return guarded(Check::Connected, QStringLiteral("sendCMD"),
                   [&](TZulFiscalPrinterBase &p) { return p.sendCMD(S, lCRC, lResult); });
}

bool TZulFiscalPrinter::TransactionStart(const QString &lBarCode, const QString &lVATID)
{
    fDocumentCounted = false;
    return guarded(Check::Connected, QStringLiteral("TransactionStart"),
                   [&](TZulFiscalPrinterBase &p) { return p.TransactionStart(lBarCode, lVATID); });
}

bool TZulFiscalPrinter::TransactionStartInvoice(const QString &lInvoiceNumber, const QString &lVATID,
                                                const QString &lBuyerAddress, const QString &lPaymentTerm,
                                                const QString &lPaymentForm, const QString &lBuyer,
                                                const QString &lSeller, int32_t lInvoiceType)
{
    fDocumentCounted = false;
    return guarded(Check::Connected, QStringLiteral("TransactionStartInvoice"), [&](TZulFiscalPrinterBase &p) {
        return p.TransactionStartInvoice(lInvoiceNumber, lVATID, lBuyerAddress, lPaymentTerm, lPaymentForm, lBuyer,
                                         lSeller, lInvoiceType);
    });
}

bool TZulFiscalPrinter::TransactionCancel()
{
    fDocumentCounted = false;
    return guarded(Check::Connected, QStringLiteral("TransactionCancel"), [this](TZulFiscalPrinterBase &p) {
        const bool result = p.TransactionCancel();
        fLockTransaction = false;
        return result;
    });
}

bool TZulFiscalPrinter::TransactionLine(const QString &lName, double lQuantity, double lPrice, double lTotal,
                                        const QString &lVAT, int32_t LP, const QString &lUnit, const QString &lPKWiU,
                                        int32_t lDiscount, const QString &lDiscountName, double lDiscountValueProc,
                                        double lDiscountValue, const QString &lDesc)
{
    return guarded(Check::FastConnected, QStringLiteral("TransactionLine"), [&](TZulFiscalPrinterBase &) {
        // The line goes out with the one adjustment its document's sum counts, or not at all.
        const TZulLineAdjustment adjustment(lDiscount, lDiscountValueProc, lDiscountValue);
        // Taken of the price times the quantity, as the printer takes it, whatever lTotal a caller
        // gives (some give the line after its adjustment).
        adjustment.CheckFits(TZulUtils::CorrectD2D(lPrice * lQuantity, 2),
                             QStringLiteral("pozycja \"%1\"").arg(lName));
        int32_t code = 0;
        static_cast<void>(DeviceStatusCode(code, true));
        return requirePrinter().TransactionLine(lName, lQuantity, lPrice, lTotal, lVAT, LP, lUnit, lPKWiU,
                                                adjustment.Kind(), lDiscountName, adjustment.Percent(),
                                                adjustment.Value(), lDesc);
    });
}

bool TZulFiscalPrinter::InTransaction()
{
    return guarded(Check::Connected, QString(), [](TZulFiscalPrinterBase &p) { return p.InTransaction(); });
}

bool TZulFiscalPrinter::InvoiceComments(const QString &lComments)
{
    return guarded(Check::Connected, QStringLiteral("InvoiceComments"),
                   [&](TZulFiscalPrinterBase &p) { return p.InvoiceComments(lComments); });
}

bool TZulFiscalPrinter::buyerLinesDue() const
{
    return fPrinter && !fPrinter->VATID().isEmpty() && fPrinter->PrintVATID() && fPrinter->PrintVATIDLine();
}

void TZulFiscalPrinter::printBuyerLines()
{
    const QString vatID = fPrinter ? fPrinter->VATID() : QString();
    const bool emar =
        fPrinterChoice.Driver == TZulFiscalDriver::Thermal && fPrinterChoice.Protocol == QLatin1String("Emar");
    try {
        if (emar) {
            LineAfterTransaction(33, QStringLiteral("NIP Nabywcy:"));
            LineAfterTransaction(25, vatID);
        } else {
            LineAfterTransaction(25, QStringLiteral("NIP Nabywcy: ") + vatID);
        }
    } catch (const ZulError &) {
        // Raised under RaiseError; the line's own log line tells why.
    }
}

bool TZulFiscalPrinter::TransactionEnd(double lTotal, double lPayG, double lPayC, double lPayO,
                                       const QString &lPayOName, bool lEndTransaction, const QString &lDiscountName,
                                       int32_t lDiscountType, double lDiscountValue)
{
    const CallScope scope(*this);
    fLastErrorStr.clear();
    fDocumentCounted = false;
    bool result = false;
    bool buyerLinesNow = false;
    try {
        requireConnection(Check::Connected);
        TZulFiscalPrinterBase &printer = requirePrinter();
        fAutoNIPNabywcyEndLines = false;
        bool endTransaction = lEndTransaction;
        if (buyerLinesDue()) {
            if (lEndTransaction) {
                buyerLinesNow = true;
                endTransaction = false;
            } else {
                fAutoNIPNabywcyEndLines = true;
            }
        }
        const bool percent = lDiscountType == 0;
        result = printer.TransactionEnd(lTotal, lPayG, lPayC, lPayO, lPayOName, endTransaction, lDiscountName,
                                        percent ? lDiscountValue : 0, percent ? 0 : lDiscountValue);
        fDocumentCounted = result && !endTransaction && printer.ClosesBeforeLinesAfter();
    } catch (const std::exception &e) {
        fLastErrorStr = ZulErrorText(e);
        result = false;
    }
    if (buyerLinesNow) {
        // The receipt was left open for the buyer line: it is finished only once closed.
        const QString endError = fLastErrorStr;
        printBuyerLines();
        bool closed = false;
        try {
            closed = EndLinesAfterTransaction();
        } catch (const ZulError &) {
            // Raised under RaiseError; its text is in fLastErrorStr.
        }
        if (!result)
            fLastErrorStr = endError;
        else if (closed)
            fLastErrorStr.clear();
        result = result && closed;
    }
    Logs(QStringLiteral("TransactionEnd"), result);
    raiseIfError();
    return result;
}

bool TZulFiscalPrinter::LineAfterTransaction(int32_t lID, const QString &lLine)
{
    return guarded(Check::Connected, QStringLiteral("LineAfterTransaction"),
                   [&](TZulFiscalPrinterBase &p) { return p.LineAfterTransaction(lID, lLine); });
}

bool TZulFiscalPrinter::EndLinesAfterTransaction()
{
    const bool counted = std::exchange(fDocumentCounted, false);
    const bool ended = guarded(Check::Connected, QStringLiteral("EndLines"), [this](TZulFiscalPrinterBase &) {
        if (fAutoNIPNabywcyEndLines) {
            printBuyerLines();
            // A failed buyer line has its own log line; the close answers for itself.
            fLastErrorStr.clear();
        }
        return requirePrinter().EndLinesAfterTransaction();
    });
    // The printer counted the document at its end: a failed end of its lines, in the log line
    // above and in LastErrorStr, leaves it printed. A lost link is made again for its numbers.
    if (!ended && counted && AnswerLost()) {
        const QString endError = fLastErrorStr;
        try {
            static_cast<void>(AutoConnect());
        } catch (const ZulError &) {
        }
        fLastErrorStr = endError;
    }
    return ended || counted;
}

bool TZulFiscalPrinter::CheckTransactionItem(const QString &lName, const QString &lVAT, bool &lIsLocked)
{
    return guarded(Check::Connected, QStringLiteral("CheckTransactionItem"),
                   [&](TZulFiscalPrinterBase &p) { return p.CheckTransactionItem(lName, lVAT, lIsLocked); });
}

bool TZulFiscalPrinter::ReceiptCopy(bool lB)
{
    return guarded(Check::Connected, QStringLiteral("ReceiptCopy"),
                   [&](TZulFiscalPrinterBase &p) { return p.ReceiptCopy(lB); });
}

bool TZulFiscalPrinter::LastDocNumber(int32_t &lNumber, bool lForDay)
{
    return guarded(Check::Connected, QStringLiteral("LastDocNumber"),
                   [&](TZulFiscalPrinterBase &p) { return p.LastDocNumber(lNumber, lForDay); });
}

bool TZulFiscalPrinter::LastDocIdn(QString &lNumber)
{
    return guarded(Check::Connected, QStringLiteral("LastDocIdn"),
                   [&](TZulFiscalPrinterBase &p) { return p.LastDocIdn(lNumber); });
}

// ---- A close whose answer was lost ----------------------------------------------------------

void TZulFiscalPrinter::NoteDocumentCount(bool lInvoice)
{
    fNotedInvoice = lInvoice;
    fNotedCount.reset();
    if (fCountUnanswered)
        return;
    int32_t count = 0;
    // Quietly: a printer that gives no count prints as before, without a line in the log.
    try {
        if (guarded(Check::None, QString(), [&](TZulFiscalPrinterBase &p) { return p.DocumentCount(count, lInvoice); }))
            fNotedCount = count;
        else
            fCountUnanswered = AnswerLost();
    } catch (const ZulError &) {
    }
    fLastErrorStr.clear();
}

bool TZulFiscalPrinter::AnswerLost() const
{
    return fPrinter && fPrinter->AnswerLost();
}

TZulCloseOutcome TZulFiscalPrinter::CheckClose()
{
    if (!AnswerLost())
        return TZulCloseOutcome::Refused;
    if (!fNotedCount)
        return TZulCloseOutcome::Unknown;
    const QString closeError = fLastErrorStr;
    const TZulCloseOutcome outcome = CompareDocumentCount(*fNotedCount, fNotedInvoice);
    fLastErrorStr = closeError;
    return outcome;
}

TZulCloseOutcome TZulFiscalPrinter::CompareDocumentCount(int32_t lBefore, bool lInvoice)
{
    if (fCountUnanswered)
        return TZulCloseOutcome::NoCount;
    int32_t count = 0;
    try {
        if (!AutoConnect())
            return TZulCloseOutcome::NoCount;
        if (!guarded(Check::None, QStringLiteral("DocumentCount"),
                     [&](TZulFiscalPrinterBase &p) { return p.DocumentCount(count, lInvoice); })) {
            fCountUnanswered = AnswerLost();
            return TZulCloseOutcome::NoCount;
        }
    } catch (const ZulError &) {
        fCountUnanswered = AnswerLost();
        return TZulCloseOutcome::NoCount;
    }
    if (count == lBefore + 1)
        return TZulCloseOutcome::Printed;
    return count == lBefore ? TZulCloseOutcome::NotPrinted : TZulCloseOutcome::Unknown;
}

bool TZulFiscalPrinter::Login(const QString &lUserName, const QString &lName)
{
    return guarded(Check::Connected, QStringLiteral("Login"), [&](TZulFiscalPrinterBase &p) {
        fLastUserName = lUserName;
        fLastName = lName;
        return p.Login(lUserName, lName);
    });
}

bool TZulFiscalPrinter::LogoutExt(const QString &lUserName, const QString &lName)
{
    return guarded(Check::Connected, QStringLiteral("LogoutExt"), [&](TZulFiscalPrinterBase &p) {
        if (!lUserName.isEmpty())
            fLastUserName = lUserName;
        if (!lName.isEmpty())
            fLastName = lName;
        return p.LogoutExt(fLastUserName, fLastName);
    });
}

bool TZulFiscalPrinter::Logout()
{
    return LogoutExt(QString(), QString());
}

bool TZulFiscalPrinter::CashIn(double lPrice)
{
    return guarded(Check::Connected, QStringLiteral("CashIn"),
                   [&](TZulFiscalPrinterBase &p) { return p.CashIn(lPrice); });
}

bool TZulFiscalPrinter::CashOut(double lPrice)
{
    return guarded(Check::Connected, QStringLiteral("CashOut"),
                   [&](TZulFiscalPrinterBase &p) { return p.CashOut(lPrice); });
}

bool TZulFiscalPrinter::CashBack(double lPrice)
{
    return guarded(Check::Connected, QStringLiteral("CashBack"),
                   [&](TZulFiscalPrinterBase &p) { return p.CashBack(lPrice); });
}

bool TZulFiscalPrinter::Cash(double &lPrice)
{
    return guarded(Check::Connected, QStringLiteral("Cash"), [&](TZulFiscalPrinterBase &p) { return p.Cash(lPrice); });
}

bool TZulFiscalPrinter::ReportCash()
{
    return guarded(Check::Connected, QStringLiteral("ReportCash"),
                   [](TZulFiscalPrinterBase &p) { return p.ReportCash(); });
}

bool TZulFiscalPrinter::ReportDay(TDateTime forDay)
{
    return guarded(Check::Connected, QStringLiteral("ReportDay"),
                   [&](TZulFiscalPrinterBase &p) { return p.ReportDay(forDay); });
}

bool TZulFiscalPrinter::ReportMonthly(TDateTime forMonth)
{
    return guarded(Check::Connected, QStringLiteral("ReportMonthly"),
                   [&](TZulFiscalPrinterBase &p) { return p.ReportMonthly(forMonth); });
}

bool TZulFiscalPrinter::ReportDayNoFiscal()
{
    return guarded(Check::Connected, QStringLiteral("ReportDayNoFiscal"),
                   [](TZulFiscalPrinterBase &p) { return p.ReportDayNoFiscal(); });
}

bool TZulFiscalPrinter::ReportByDate(bool lShort, TDateTime fromDate, TDateTime ToDate)
{
    return guarded(Check::Connected, QStringLiteral("ReportByDate"),
                   [&](TZulFiscalPrinterBase &p) { return p.ReportByDate(lShort, fromDate, ToDate); });
}

bool TZulFiscalPrinter::ReportComm()
{
    return guarded(Check::Connected, QStringLiteral("ReportComm"),
                   [](TZulFiscalPrinterBase &p) { return p.ReportComm(); });
}

bool TZulFiscalPrinter::FormPrint(const QString &S, int32_t)
{
    return guarded(Check::Connected, QStringLiteral("FormPrint"),
                   [&](TZulFiscalPrinterBase &p) { return p.FormPrint(formText(S)); });
}

bool TZulFiscalPrinter::FormStart(int32_t fn, int32_t fh)
{
    return guarded(Check::Connected, QStringLiteral("FormStart"),
                   [&](TZulFiscalPrinterBase &p) { return p.FormStart(fn, fh); });
}

bool TZulFiscalPrinter::FormLine(const QString &s1, int32_t fn, int32_t fl)
{
    return guarded(Check::Connected, QStringLiteral("FormLine"),
                   [&](TZulFiscalPrinterBase &p) { return p.FormLine(s1, fn, fl); });
}

bool TZulFiscalPrinter::FormEnd(int32_t fn)
{
    return guarded(Check::Connected, QStringLiteral("FormEnd"), [&](TZulFiscalPrinterBase &p) { return p.FormEnd(fn); });
}

bool TZulFiscalPrinter::CardTransactionPrint(int32_t lTransactionType, int32_t lPrintType,
                                             const TCardTransactionTexts &lTexts)
{
    return guarded(Check::Connected, QStringLiteral("CardTransactionPrint"), [&](TZulFiscalPrinterBase &p) {
        return p.CardTransactionPrint(lTransactionType, lPrintType, lTexts);
    });
}

// ---- Properties over the driver ----------------------------------------------------------------

QString TZulFiscalPrinter::COM() const
{
    return fPrinter ? fPrinter->COM() : TTL(QStringLiteral("Nieznany"));
}

QString TZulFiscalPrinter::Protocol() const
{
    return fPrinter ? fPrinter->Protocol() : TTL(QStringLiteral("Nieznany"));
}

QString TZulFiscalPrinter::IP() const
{
    return fPrinter ? fPrinter->IP() : TTL(QStringLiteral("Nieznany"));
}

uint16_t TZulFiscalPrinter::Port() const
{
    return fPrinter ? fPrinter->Port() : 0;
}

int32_t TZulFiscalPrinter::Delay() const
{
    return fPrinter ? fPrinter->COMSettings().fDelay : fCOMSettings.fDelay;
}

void TZulFiscalPrinter::setDelay(int32_t value)
{
    fCOMSettings.fDelay = value;
    if (fPrinter)
        fPrinter->COMSettings().fDelay = value;
}

int32_t TZulFiscalPrinter::PingInterval() const
{
    return fPrinter ? fPrinter->PingInterval() : 0;
}

void TZulFiscalPrinter::setPingInterval(int32_t value)
{
    if (fPrinter)
        fPrinter->SetPingInterval(value);
    fTimer->setActive(PingInterval() > 0);
}

int32_t TZulFiscalPrinter::MaxLenProductName() const
{
    return fPrinter ? fPrinter->MaxLenProductName() : 0;
}

void TZulFiscalPrinter::setMaxLenProductName(int32_t value)
{
    if (fPrinter)
        fPrinter->SetMaxLenProductName(value);
}

QString TZulFiscalPrinter::CharSet() const
{
    return fPrinter ? fPrinter->CharSet() : QStringLiteral("UTF8");
}

void TZulFiscalPrinter::setCharSet(const QString &value)
{
    if (fPrinter)
        fPrinter->SetCharSet(value);
}

int32_t TZulFiscalPrinter::DiscountMode() const
{
    return fPrinter ? fPrinter->DiscountMode() : 0;
}

void TZulFiscalPrinter::setDiscountMode(int32_t value)
{
    if (fPrinter)
        fPrinter->SetDiscountMode(value);
}

QString TZulFiscalPrinter::TerminalCode() const
{
    return fPrinter ? fPrinter->TerminalCode() : fTerminalCode;
}

void TZulFiscalPrinter::setTerminalCode(const QString &value)
{
    fTerminalCode = value;
    if (fPrinter)
        fPrinter->SetTerminalCode(value);
}
