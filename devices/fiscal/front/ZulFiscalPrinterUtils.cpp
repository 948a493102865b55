// The fiscal printer class functions: amount and number texts, hexadecimal and binary
// texts, word wrap, the Polish code-page conversions, and the port, Bluetooth device and
// protocol lists with the Bluetooth discovery state the whole program shares.
#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"

#include "core/ZulFormatSettings.h"
#include "platform/ZulLinkBluetooth.h"
#include "core/ZulTextParse.h"
#include "core/ZulUtils.h"
#include "platform/ZulEndingWait.h"
#include "platform/ZulMainThread.h"
#include "platform/ZulProgramEnd.h"

#include <QAbstractEventDispatcher>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QCoreApplication>
#include <QHash>
#include <QSerialPortInfo>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

// ---- Numbers -------------------------------------------------------------------------------

// TZulUtils reads a negative precision other than -100 as the currency decimals.
constexpr int32_t kCurrencyDecimals = -1;

int32_t precisionOrCurrency(int32_t lPrecision)
{
    return lPrecision > 0 ? lPrecision : kCurrencyDecimals;
}

bool isBlankOrControl(QChar c)
{
    return c.unicode() < 33;
}

QStringView trimmedBlanks(QStringView s)
{
    while (!s.isEmpty() && isBlankOrControl(s.front()))
        s = s.mid(1);
    while (!s.isEmpty() && isBlankOrControl(s.back()))
        s.chop(1);
    return s;
}

// ---- Code pages ------------------------------------------------------------------------------

struct Replacement
{
    char16_t letter;  // the Polish letter in text
    char16_t device;  // the Windows-1250 character of the letter's code in the device's page
};

// Mazovia codes: ą 86, ć 8D, ę 91, ł 92, ń A4, ó A2, ś 9E, ź A6, ż A7,
// Ą 8F, Ć 95, Ę 90, Ł 9C, Ń A5, Ó A3, Ś 98, Ź A0, Ż A1.
constexpr Replacement kMazovia[] = {
    {u'ą', u'†'}, {u'ć', u'Ť'}, {u'ę', u'‘'}, {u'ł', u'’'}, {u'ń', u'¤'}, {u'ó', u'˘'},
    {u'ś', u'ž'}, {u'ź', u'¦'}, {u'ż', u'§'}, {u'Ą', u'Ź'}, {u'Ć', u'•'}, {u'Ę', u'\u0090'},
    {u'Ł', u'ś'}, {u'Ń', u'Ą'}, {u'Ó', u'Ł'}, {u'Ś', u'\u0098'}, {u'Ź', u'\u00A0'}, {u'Ż', u'ˇ'},
};

// ISO 8859-2 codes of the six letters whose code differs from Windows-1250:
// ą B1, ś B6, ź BC, Ą A1, Ś A6, Ź AC.
constexpr Replacement kIso88592[] = {
    {u'ą', u'±'}, {u'ś', u'¶'}, {u'ź', u'Ľ'}, {u'Ą', u'ˇ'}, {u'Ś', u'¦'}, {u'Ź', u'¬'},
};

constexpr Replacement kNoPolish[] = {
    {u'ą', u'a'}, {u'ć', u'c'}, {u'ę', u'e'}, {u'ł', u'l'}, {u'ń', u'n'}, {u'ó', u'o'},
    {u'ś', u's'}, {u'ż', u'z'}, {u'ź', u'z'}, {u'Ą', u'A'}, {u'Ć', u'C'}, {u'Ę', u'E'},
    {u'Ł', u'L'}, {u'Ń', u'N'}, {u'Ó', u'O'}, {u'Ś', u'S'}, {u'Ż', u'Z'}, {u'Ź', u'Z'},
};

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// One pass over the text, so that no character is replaced twice. Towards the device the
// letters become device characters and line breaks go; from the device the reverse.
template <size_t N>
QString convert(const QString &s, const Replacement (&table)[N], bool towardsDevice)
{
    QString result;
    result.reserve(s.size());
    for (const QChar c : s) {
        if (towardsDevice && isLineBreak(c))
            continue;
        QChar out = c;
        for (const Replacement &r : table) {
            if (c.unicode() == (towardsDevice ? r.letter : r.device)) {
                out = QChar(towardsDevice ? r.device : r.letter);
                break;
            }
        }
        result.append(out);
    }
    return result;
}

// ---- Bluetooth -------------------------------------------------------------------------------

// The system's Bluetooth service: QtBluetooth's device discovery on the main thread. A
// discovery is stopped when its time-out passes; a stop, an end and an error all end it.
class QtBluetoothService final : public ZulBluetoothService
{
public:
    QtBluetoothService() : fAgent(std::make_unique<QBluetoothDeviceDiscoveryAgent>())
    {
        fTimer.setSingleShot(true);
        QObject::connect(&fTimer, &QTimer::timeout, fAgent.get(), &QBluetoothDeviceDiscoveryAgent::stop);
        QObject::connect(fAgent.get(), &QBluetoothDeviceDiscoveryAgent::finished, [this] { ended(); });
        QObject::connect(fAgent.get(), &QBluetoothDeviceDiscoveryAgent::canceled, [this] { ended(); });
        QObject::connect(fAgent.get(), &QBluetoothDeviceDiscoveryAgent::errorOccurred, [this] { ended(); });
    }

    bool startDiscovery(int timeoutMs) override
    {
        // The agent lives on the main thread; a start from another thread is queued there.
        QMetaObject::invokeMethod(fAgent.get(), [this, timeoutMs] {
            fRunning = true;
            fAgent->start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
            if (fAgent->isActive())
                fTimer.start(std::max(timeoutMs, 0));
            else
                ended();
        });
        return true;
    }
    QString errorString() const override { return fAgent->errorString(); }
    QList<ZulBluetoothDeviceInfo> discoveredDevices() const override
    {
        std::lock_guard lock(fMutex);
        return fDevices;
    }
    void setFinishedHandler(std::function<void()> handler) override { fHandler = std::move(handler); }

private:
    // One end per discovery, whichever of the agent's signals comes first.
    void ended()
    {
        if (!fRunning)
            return;
        fRunning = false;
        fTimer.stop();
        QList<ZulBluetoothDeviceInfo> devices;
        for (const QBluetoothDeviceInfo &info : fAgent->discoveredDevices())
            devices.append({info.address().toString(), info.name()});
        {
            std::lock_guard lock(fMutex);
            fDevices = devices;
        }
        if (fHandler)
            fHandler();
    }

    std::unique_ptr<QBluetoothDeviceDiscoveryAgent> fAgent;
    QTimer fTimer;
    bool fRunning = false;
    mutable std::mutex fMutex;
    QList<ZulBluetoothDeviceInfo> fDevices;
    std::function<void()> fHandler;
};

// The system's service, made on the main thread; null without an event loop or an adapter.
// QtBluetooth warns when asked about adapters on a system that has none, so it is asked only
// once the kernel lists one.
std::shared_ptr<ZulBluetoothService> makeSystemService()
{
    if (!QCoreApplication::instance() || !ZulLinkBluetooth::adapterPresent()
        || QBluetoothLocalDevice::allDevices().isEmpty())
        return nullptr;
    std::shared_ptr<ZulBluetoothService> service;
    ZulRunOnMainThread([&service] { service = std::make_shared<QtBluetoothService>(); });
    return service;
}

// The Bluetooth state of the whole program: the service, the discovery state and the log.
class BluetoothState
{
public:
    static BluetoothState &instance()
    {
        static BluetoothState state;
        return state;
    }

    ZulBluetoothService *service()
    {
        {
            std::lock_guard lock(fMutex);
            if (fServiceChosen)
                return fService.get();
        }
        // Made outside the lock: making it may wait for the main thread, which may need the lock.
        std::shared_ptr<ZulBluetoothService> made = makeSystemService();
        std::lock_guard lock(fMutex);
        if (!fServiceChosen && (made || QCoreApplication::instance()))
            adopt(std::move(made));
        return fService.get();
    }
    void setService(std::shared_ptr<ZulBluetoothService> service)
    {
        std::shared_ptr<ZulBluetoothService> old;
        {
            std::lock_guard lock(fMutex);
            old = std::exchange(fService, nullptr);
            adopt(std::move(service));
            fState = 0;
        }
        fChanged.notify_all();
        // Freed outside the lock: a discovery that is just ending may need it.
        old.reset();
    }
    void setLog(TLogEvent log)
    {
        std::lock_guard lock(fMutex);
        fLog = std::move(log);
    }
    // One line through the log handler, when one is set.
    void log(const QString &s)
    {
        TLogEvent log;
        {
            std::lock_guard lock(fMutex);
            log = fLog;
        }
        if (log)
            log(nullptr, s);
    }
    int32_t state()
    {
        std::lock_guard lock(fMutex);
        return fState;
    }
    // Wakes the waits: those of other threads and one serving the main thread's events.
    void setState(int32_t value)
    {
        {
            std::lock_guard lock(fMutex);
            fState = value;
        }
        fChanged.notify_all();
        if (QCoreApplication *app = QCoreApplication::instance())
            if (QAbstractEventDispatcher *events = QAbstractEventDispatcher::instance(app->thread()))
                events->wakeUp();
    }
    // Waits while the state is `running` or above, at most timeoutMs, and no longer than the
    // program's end. On the main thread, where the end handler runs, it serves the events as
    // they come. True when it ended.
    bool waitWhile(int32_t running, int32_t timeoutMs)
    {
        const auto ended = [this, running] {
            std::lock_guard lock(fMutex);
            return fState < running;
        };
        if (ZulOnMainThread())
            return ZulServeEventsUntil(ended, timeoutMs);
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        return ZulTryUntil(
            [&] {
                std::unique_lock lock(fMutex);
                return fChanged.wait_until(lock, std::min(deadline, Clock::now() + kEndLookMs),
                                           [&] { return fState < running; });
            },
            [&] { return Clock::now() >= deadline; });
    }

private:
    // Called with fMutex held.
    void adopt(std::shared_ptr<ZulBluetoothService> service)
    {
        fService = std::move(service);
        fServiceChosen = true;
        if (ZulBluetoothService *raw = fService.get())
            raw->setFinishedHandler([this, raw] { discoveryEnded(raw); });
    }

    void discoveryEnded(ZulBluetoothService *service)
    {
        {
            // The end of a discovery of a service that has since been replaced changes nothing.
            std::lock_guard lock(fMutex);
            if (service != fService.get())
                return;
        }
        const QList<ZulBluetoothDeviceInfo> devices = service->discoveredDevices();
        setState(0);
        log(QStringLiteral("Bluetooth: Finish (") + QString::number(devices.size()) + QLatin1Char(')'));
        for (const ZulBluetoothDeviceInfo &device : devices)
            log(QStringLiteral("Bluetooth: Device found (") + device.name + QLatin1Char(')'));
    }

    // How long a wait off the main thread waits before it looks at the program's end.
    static constexpr std::chrono::milliseconds kEndLookMs{100};

    std::mutex fMutex;
    std::condition_variable fChanged;
    std::shared_ptr<ZulBluetoothService> fService;
    bool fServiceChosen = false;  // the system's service was looked for, or one was put in
    int32_t fState = 0;
    TLogEvent fLog;
};

const QStringList &protocolNames()
{
    static const QStringList names = {
        QStringLiteral("Posnet"),           QStringLiteral("Posnet Online"),
        QStringLiteral("Thermal"),          QStringLiteral("Innova (Thermal)"),
        QStringLiteral("Novitus (Thermal)"), QStringLiteral("Novitus (XML)"),
        QStringLiteral("Novitus Online (XML)"), QStringLiteral("Elzab (Thermal)"),
        QStringLiteral("Epson (Thermal)"),  QStringLiteral("Emar (Thermal)"),
        QStringLiteral("Elzab"),            QStringLiteral("Farex"),
        QStringLiteral("zulPrinter"),
    };
    return names;
}

} // namespace

// ---- Numbers and amounts -------------------------------------------------------------------

double TZulFiscalPrinterUtils::RoundCorrect(double lValue, int32_t lPrecision)
{
    return TZulUtils::RoundCorrect(lValue, precisionOrCurrency(lPrecision));
}

QString TZulFiscalPrinterUtils::CorrectD2S(double lValue, int32_t lPrecision)
{
    return TZulUtils::CorrectD2S(lValue, precisionOrCurrency(lPrecision));
}

double TZulFiscalPrinterUtils::CorrectD2D(double A)
{
    return TZulUtils::CorrectD2D(A, 2);
}

QString TZulFiscalPrinterUtils::CurrToStrD(double B)
{
    // Written from the double so that no amount overflows an integer type.
    return QString::number(std::trunc(CorrectD2D(CorrectD2D(B) * 100)), 'f', 0);
}

QString TZulFiscalPrinterUtils::FloatToStrD(double B, int32_t lPrec, bool lTrunc)
{
    // Halves away from zero, as the platform's fixed-point formatting does on its decimal
    // digits; TZulUtils reads -100 as no decimals.
    constexpr int32_t kNoDecimals = -100;
    QString s = TZulUtils::CorrectD2S(B, lPrec > 0 ? lPrec : kNoDecimals);
    if (lTrunc && s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

double TZulFiscalPrinterUtils::StrToFloatD(const QString &S)
{
    return ReadProcessDecimal(trimmedBlanks(S).toString()).value_or(0);
}

int32_t TZulFiscalPrinterUtils::StrToIntD(const QString &S, int32_t lDefault)
{
    QStringView s = trimmedBlanks(S);
    s = s.left(s.indexOf(QLatin1Char('.')));
    s = s.left(s.indexOf(QLatin1Char(',')));
    int32_t value = 0;
    return TryParseInt32(trimmedBlanks(s), value) ? value : lDefault;
}

int32_t TZulFiscalPrinterUtils::BoolToInt(bool B)
{
    return B ? 1 : 0;
}

QString TZulFiscalPrinterUtils::BoolToStrD(bool B)
{
    return B ? QStringLiteral("1") : QStringLiteral("0");
}

QString TZulFiscalPrinterUtils::BoolToStrD(int32_t B)
{
    return BoolToStrD(B == 1);
}

bool TZulFiscalPrinterUtils::StrToBoolD(const QString &B)
{
    return B == QLatin1String("1") || B == QLatin1String("t") || B == QLatin1String("T");
}

// ---- Text ------------------------------------------------------------------------------------

QString TZulFiscalPrinterUtils::W2H(uint16_t W)
{
    return QStringLiteral("%1").arg(W, 4, 16, QLatin1Char('0')).toUpper();
}

QString TZulFiscalPrinterUtils::B2H(uint8_t B)
{
    return QStringLiteral("%1").arg(B, 2, 16, QLatin1Char('0')).toUpper();
}

QString TZulFiscalPrinterUtils::I2Binary(uint8_t Value)
{
    return QStringLiteral("%1").arg(Value, 8, 2, QLatin1Char('0'));
}

QString TZulFiscalPrinterUtils::WordWrap(const QString &S, int32_t L, const QString &C)
{
    // A width below 1 would never shorten the text.
    if (L < 1)
        return S;
    QStringList pieces;
    QStringView rest(S);
    while (!rest.isEmpty()) {
        if (rest.size() < L) {
            pieces.append(rest.toString());
            break;
        }
        // The last blank or control character among the first L, not the first character.
        qsizetype cut = L;
        for (qsizetype i = L - 1; i > 0; --i) {
            if (isBlankOrControl(rest[i])) {
                cut = i;
                break;
            }
        }
        pieces.append(rest.left(cut).toString());
        rest = trimmedBlanks(rest.mid(cut));
    }
    return pieces.join(C);
}

void TZulFiscalPrinterUtils::ExplodeStr(QStringList &T, const QString &S, const QString &SP, bool lAddEmpty)
{
    TZulUtils::ExplodeStr(T, S, SP, lAddEmpty);
}

QString TZulFiscalPrinterUtils::Mazovia(const QString &S, int32_t K)
{
    return convert(S, kMazovia, K != 1);
}

QString TZulFiscalPrinterUtils::ISO88592(const QString &S, int32_t K)
{
    return convert(S, kIso88592, K != 1);
}

QString TZulFiscalPrinterUtils::NOPL(const QString &S, int32_t K)
{
    return K == 0 ? convert(S, kNoPolish, true) : S;
}

// ---- Devices and protocols -----------------------------------------------------------------

QStringList TZulFiscalPrinterUtils::getComListArray()
{
    QStringList ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append(info.systemLocation());
    return ports;
}

QString TZulFiscalPrinterUtils::getComList()
{
    return getComListArray().join(QLatin1Char('|'));
}

QStringList TZulFiscalPrinterUtils::getComBluetoothListArray(int32_t lTimeout, bool lWait)
{
    QStringList list = getComListArray();
    BluetoothState &bluetooth = BluetoothState::instance();
    ZulBluetoothService *service = bluetooth.service();
    if (!service)
        return list;

    bluetooth.setState(lWait ? 2 : 1);
    bluetooth.log(QStringLiteral("Bluetooth: Searching..."));
    if (!service->startDiscovery(lTimeout)) {
        // No end will come for a discovery that never started.
        bluetooth.setState(0);
        bluetooth.log(QStringLiteral("Bluetooth: Error! ") + service->errorString());
        return list;
    }
    if (lWait && !bluetooth.waitWhile(2, lTimeout + DiscoveryGraceMs)) {
        // The discovery's end was lost, or the program ends; later callers must not wait for
        // it either.
        bluetooth.setState(0);
        if (!ZulProgramEndAsked())
            bluetooth.log(QStringLiteral("Bluetooth: Error! Discovery did not end"));
    }
    for (const ZulBluetoothDeviceInfo &device : service->discoveredDevices()) {
        QString address = device.address;
        address.replace(QLatin1Char(':'), QLatin1Char('-'));
        list.append(QLatin1Char('@') + address + QLatin1Char('/') + device.name + QLatin1Char(':') + device.name);
    }
    return list;
}

QString TZulFiscalPrinterUtils::getComBluetoothList(int32_t lTimeout, bool lWait)
{
    return getComBluetoothListArray(lTimeout, lWait).join(QLatin1Char('|'));
}

bool TZulFiscalPrinterUtils::BluetoothDiscoverDevices(int32_t)
{
    return false;
}

QStringList TZulFiscalPrinterUtils::getProtocolsArray()
{
    return protocolNames();
}

QString TZulFiscalPrinterUtils::getProtocols()
{
    return protocolNames().join(QLatin1Char('|'));
}

// ---- The shared Bluetooth state --------------------------------------------------------------

int32_t TZulFiscalPrinterUtils::DiscoveryState()
{
    return BluetoothState::instance().state();
}

bool TZulFiscalPrinterUtils::WaitForDiscoveryEnd(int32_t timeoutMs)
{
    return BluetoothState::instance().waitWhile(1, timeoutMs);
}

ZulBluetoothService *TZulFiscalPrinterUtils::BluetoothService()
{
    return BluetoothState::instance().service();
}

void TZulFiscalPrinterUtils::SetBluetoothService(std::shared_ptr<ZulBluetoothService> lService)
{
    BluetoothState::instance().setService(std::move(lService));
}

void TZulFiscalPrinterUtils::SetBluetoothLog(TLogEvent lLog)
{
    BluetoothState::instance().setLog(std::move(lLog));
}
