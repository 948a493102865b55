// The fiscal-printer front's connection: the driver chosen by the protocol keyword and connected,
// the connect's log lines, the Bluetooth preparation and the keep-alive.
#include "devices/fiscal/front/ZulFiscalPrinter.h"

#include "core/ZulError.h"
#include "devices/ZulMainThreadTimer.h"
#include "devices/fiscal/front/ZulFiscalPrinterGuarded.h"
#include "platform/ZulLinkBluetooth.h"

#include <QScopeGuard>

#include <utility>

namespace {

// A TCP port of the settings; 0 for a value no port can have.
uint16_t toPort(int32_t lValue)
{
    return lValue >= 0 && lValue <= 0xFFFF ? static_cast<uint16_t>(lValue) : 0;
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

} // namespace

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

bool TZulFiscalPrinter::failConnect(const QString &lText)
{
    fLastErrorStr = lText;
    logError(lText);
    raiseIfError();
    return false;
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
        // One line tells the failure: the link, the protocol, the error and, when the driver
        // knows, why the device did not answer as it should.
        const QString why = ZulErrorText(e);
        const QString cause = fPrinter ? fPrinter->ConnectCause() : QString();
        if (fLog)
            fLog(this, linkDescription(false, lIP) + QStringLiteral(": ") + why +
                           (cause.isEmpty() ? QString() : QStringLiteral(" (") + cause + QLatin1Char(')')));
        fLastErrorStr = why;
        raiseIfError();
        return false;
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
