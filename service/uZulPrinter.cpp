// The application object: life cycle, device lists and the application tick.
#include "uZulPrinter.h"

#include "ZulApp.h"
#include "ZulDatabases.h"
#include "ZulFiscalPrinter.h"
#include "ZulIniFiles.h"
#include "ZulPromptLine.h"
#include "ZulThread.h"
#include "ZulXMLReader.h"
#include "uZulPrinterLogs.h"
#include "uZulPrinterTables.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QThread>
#include <QWidget>

Q_LOGGING_CATEGORY(lcZulService, "zul.service")

namespace {

const QString kRegistryKey = QStringLiteral("Software\\Kivomar\\zulPrinter");
const QString kWindow = QStringLiteral("Window");
constexpr int32_t kIdleTicks = 60;
constexpr int32_t kPingSeconds = 30;
constexpr int32_t kDevicesTick = 4;
constexpr int32_t kResumeTicks = 250;
constexpr int32_t kEndThreadsMs = 600;
constexpr int32_t kBluetoothDiscoveryMs = 5000;

QString TTL(const QString &S)
{
    return APP ? APP->TTL(S) : S;
}

bool readsOne(const TIniFile &lINI, const QString &lSection, const QString &lKey, const QString &lDefault)
{
    return lINI.ReadString(lSection, lKey, lDefault) == QLatin1String("1");
}

bool dataFolderExists()
{
    return APP && QFileInfo(APP->PATH.DATA).isDir();
}

} // namespace

// ---- Creation and destruction -------------------------------------------------------------

TQamFiscalPrinter::TQamFiscalPrinter()
    : fCONFIG(APP ? APP->PATH.DATA : QString())
{
    const QString dataFolder = APP ? APP->PATH.DATA : QString();
    fLogs = std::make_unique<TZulPrinterLogs>(dataFolder, [this](TZulLog lLog) {
        return dataFolderExists() &&
               TZulPrinterLogs::FileSwitchOf(lLog, fCONFIG.fLogFile, fCONFIG.fLowLogFile, APP->isDEVELOPER());
    });
    TZulFiscalPrinter::SetBluetoothLog([this](TObject *, const QString &S) { LogPrinter(S); });
    if (APP) {
        APP->PATH.REGISTRYKEY = kRegistryKey;
        fConfigFile = APP->PATH.CONFIGFILE;
        if (APP->CMDLines())
            TZulConfigOverrides::RegisterSwitches(*APP->CMDLines());
    }
}

TQamFiscalPrinter::~TQamFiscalPrinter()
{
    TZulFiscalPrinter::SetBluetoothLog({});
    setDB(nullptr);
    fDatabase.reset();
    // A front still held elsewhere must not log into the freed logs.
    for (int32_t i = 0; i < fPrinters.Count(); ++i) {
        fPrinters.Item(i)->setLog({});
        fPrinters.Item(i)->setLowLog({});
        fPrinters.Item(i)->setProcEvent({});
    }
    fPrinters.Clear();
}

// ---- Start ----------------------------------------------------------------------------------

void TQamFiscalPrinter::Init()
{
    if (APP)
        fConfigFile = APP->PATH.CONFIGFILE;
    writeDefaultSettingsFile();
    ReloadSettings(false);
    if (APP && APP->CMDLines())
        TZulConfigOverrides::ApplySwitches(fCONFIG, *APP->CMDLines());
    openDatabase();
    prepareJobTables();
    if (APP && APP->CMDLines() && APP->CMDLines()->isParam(QStringLiteral("file")))
        TZulConfigOverrides::ApplyFileSwitch(fCONFIG);
    startBluetoothDiscovery();
}

// A fresh install prints on the simulated printer until a real one is configured.
void TQamFiscalPrinter::writeDefaultSettingsFile() const
{
    if (fConfigFile.isEmpty() || QFileInfo::exists(fConfigFile))
        return;
    TIniFile ini(fConfigFile, QString(), true);
    const QString section = QStringLiteral("FiscalPrinter1");
    ini.WriteString(section, QStringLiteral("Name"), QStringLiteral("Symulacja"));
    ini.WriteString(section, QStringLiteral("Protocol"), QStringLiteral("simulation"));
    ini.WriteString(section, QStringLiteral("Default"), QStringLiteral("1"));
}

void TQamFiscalPrinter::openDatabase()
{
    setDB(nullptr);
    fDatabase = TQamDatabase::CreateByLinkText(fCONFIG.fDBURL);
    setDB(fDatabase.get());
}

// A database whose job tables cannot be made is closed: the service then runs without one.
void TQamFiscalPrinter::prepareJobTables()
{
    try {
        TZulPrinterTables::CreateOrExtend(*fDatabase);
        TZulPrinterTables::MarkInterrupted(*fDatabase);
    } catch (const std::exception &e) {
        qCWarning(lcZulService, "The job tables cannot be prepared, running without a database: %s", e.what());
        setDB(nullptr);
        fDatabase.reset();
    }
}

void TQamFiscalPrinter::startBluetoothDiscovery()
{
    // The list of a discovery that has not waited is of no use; the discovery itself is.
    [[maybe_unused]] const QStringList ports =
        TZulFiscalPrinter::getComBluetoothListArray(kBluetoothDiscoveryMs, false);
}

// The record is read and written on the main thread only, whichever thread asks for the reload.
bool TQamFiscalPrinter::ReloadSettings(bool lReinitPrinters)
{
    ZulRunOnMainThread([&] { readSettings(lReinitPrinters); });
    return true;
}

void TQamFiscalPrinter::readSettings(bool lReinitPrinters)
{
    const TZulSettingsFile::TAutoStartRequest autoStart = [](bool lOn, const QString &lArguments) {
        const QString name = APP ? APP->INFO.NAME : QStringLiteral("zulPrinter");
        if (!TZulAutoStart(TZulAutoStart::UserFolder(), QCoreApplication::applicationFilePath(), name)
                 .Set(lOn, lArguments))
            qCWarning(lcZulService, "The automatic start at logon cannot be set");
    };
    TZulSettingsFile::Read(fCONFIG, fConfigFile, autoStart);
    fAutoDisconnectTimer = kIdleTicks;
    if (lReinitPrinters) {
        InitPrinters();
        InitGPrinters();
        InitScanners();
        InitTerminals();
        InitTasks();
    } else {
        applyPingInterval();
    }
}

// ---- Running --------------------------------------------------------------------------------

void TQamFiscalPrinter::RunGUI(QWidget *lForm)
{
    if (!lForm)
        return;
    int32_t width = lForm->width();
    int32_t height = lForm->height();
    TZulSettingsFile::ReadWindowSize(fConfigFile, width, height);
    lForm->resize(width, height);
}

void TQamFiscalPrinter::AfterRunGUI()
{
    if (QWidget *home = APP ? APP->HomeForm() : nullptr)
        fLogs->BindMemos(home->findChild<QPlainTextEdit *>(QStringLiteral("mLogs")),
                         home->findChild<QPlainTextEdit *>(QStringLiteral("mLowLogs")),
                         home->findChild<QPlainTextEdit *>(QStringLiteral("mEmulator")));
    writeBanner();
}

void TQamFiscalPrinter::writeBanner()
{
    if (!APP)
        return;
    const QString nameAndVersion = APP->INFO.NAME + QStringLiteral(" v") + APP->INFO.VERSION;
    QString banner = QLatin1Char(' ') + TTL(QStringLiteral("Program:")).rightJustified(10, QLatin1Char(' ')) +
                     QLatin1Char(' ') + nameAndVersion;
    const QWidget *home = APP->HomeForm();
    if (home && home->windowTitle() != nameAndVersion)
        banner += QStringLiteral(" (") + home->windowTitle() + QLatin1Char(')');
    LogPrinter(banner);
    LowLogPrinter(banner);
    LogPrinter(QString(61, QLatin1Char('-')));
    LowLogPrinter(QString(76, QLatin1Char('-')));
}

void TQamFiscalPrinter::BeforeClose()
{
    if (const QWidget *home = APP ? APP->HomeForm() : nullptr)
        TZulSettingsFile::WriteWindowSize(fConfigFile, home->width(), home->height());
}

void TQamFiscalPrinter::BeforeEnd()
{
    TZulThread::TerminateAllThread(kEndThreadsMs);
}

// The schedule with the 250 ms tick: devices and channels one second after the timer starts,
// the document pool every second, the file pool every 2.5 s, a paused pool resumed every
// 62.5 s, the idle disconnection 15 s after the last device use.
void TQamFiscalPrinter::RunTimer(int32_t lTimer)
{
    if (!APP)
        return;
    if (lTimer == kDevicesTick)
        bringDevicesUp();
    if (lTimer % 4 == 0 && fTickWork.RunPool)
        fTickWork.RunPool();
    if (lTimer % 10 == 0 && fTickWork.RunFiscalPool)
        fTickWork.RunFiscalPool();
    if (fDisablePool && lTimer % kResumeTicks == 0) {
        LogPrinter(TTL(QStringLiteral("Info: Wznawiam przetwarzanie kolejki...")));
        fDisablePool = false;
    }
    countDownIdleDisconnect();
    if (lTimer > 0 && fCONFIG.fFrequency > 0 && lTimer % (fCONFIG.fFrequency * 4) == 0 && fTickWork.RunFormTimers)
        fTickWork.RunFormTimers();
}

// Under AutoDisconnect the devices come up only when a job or a command needs them.
void TQamFiscalPrinter::bringDevicesUp()
{
    if (!fCONFIG.fAutoDisconnect) {
        fDisablePool = true;
        InitPrinters();
        InitGPrinters();
        InitScanners();
        InitTerminals();
        fDisablePool = false;
    }
    InitTasks();
}

void TQamFiscalPrinter::countDownIdleDisconnect()
{
    if (!fCONFIG.fAutoDisconnect || fAutoDisconnectTimer <= 0)
        return;
    if (--fAutoDisconnectTimer > 0)
        return;
    LogPrinter(TTL(QStringLiteral("Info: Automatyczne rozłączenie drukarek...")));
    for (int32_t i = 0; i < fPrinters.Count(); ++i) {
        try {
            static_cast<void>(fPrinters.Item(i)->Disconnect());
        } catch (const std::exception &e) {
            qCWarning(lcZulService, "A printer failed to disconnect: %s", e.what());
        }
    }
}

// ---- Devices --------------------------------------------------------------------------------

bool TQamFiscalPrinter::InitPrinters()
{
    bool result = false;
    ZulRunOnMainThread([&] { result = rebuildPrinters(); });
    return result;
}

bool TQamFiscalPrinter::rebuildPrinters()
{
    TZulApp::resetRegionalSettings();
    if (fCONFIG.fEmulator)
        LogPrinter(TTL(QStringLiteral("Uwaga: emulator drukarki fiskalnej nie jest obsługiwany w tej wersji.")));
    fPrinters.Clear();
    bool result = false;
    try {
        const TIniFile ini(fConfigFile, QString(), true);
        for (const QString &section : ZulDeviceSections(ini, QStringLiteral("FiscalPrinter"))) {
            const auto front = makePrinter(ini, section);
            fPrinters.Add(ini.ReadString(section, QStringLiteral("Name"), QString()), front);
            if (readsOne(ini, section, QStringLiteral("PrintVATIDLine"), QString()))
                logVATIDLineWarning();
            front->setPingInterval(fCONFIG.fAutoPing ? kPingSeconds : 0);
            if (ini.ReadBool(section, QStringLiteral("Default"), false) && !fPrinters.Current())
                fPrinters.setCurrent(front);
        }
        if (!fPrinters.Current() && fPrinters.Count() > 0)
            fPrinters.setCurrent(fPrinters.Item(0));
        fDisablePool = false;
        result = true;
    } catch (const std::exception &e) {
        LogPrinter(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
    fAutoDisconnectTimer = kIdleTicks;
    return result;
}

std::shared_ptr<TZulFiscalPrinter> TQamFiscalPrinter::makePrinter(const TIniFile &lINI, const QString &lSection)
{
    auto front = TPrinterList::Make();
    front->setLog([this](TObject *, const QString &S) { LogPrinter(S); });
    front->setLowLog([this](TObject *, const QString &S) { LowLogPrinter(S); });
    front->setProcEvent([this] { ProcessMessages(); });
    static_cast<void>(front->LoadSettings(&lINI, lSection));
    const auto key = [&](const char *lKey) { return lINI.ReadString(lSection, QLatin1String(lKey), QString()); };
    // A failed connect leaves the front listed with its error; document processing finds it
    // unconnected.
    static_cast<void>(front->Connect(key("Protocol"), key("Port"), key("IP"),
                                     lINI.ReadInteger(lSection, QStringLiteral("IPPort"), 0), key("Charset"),
                                     readsOne(lINI, lSection, QStringLiteral("PrintVATID"), QStringLiteral("1")),
                                     false, readsOne(lINI, lSection, QStringLiteral("PrintVATIDLine"), QString())));
    front->setTerminalCode(key("TerminalCode"));
    return front;
}

void TQamFiscalPrinter::logVATIDLineWarning()
{
    static const char *const kLines[] = {
        "",
        "******************** UWAGA ********************",
        "Posiadasz włączoną funkcję drukowania ",
        "NIP-u nabywcy w postaci linii dodatkowych.",
        "",
        "Upewnij się, czy taki wydruk w Twojej drukarce",
        "jest zgodny z obowiązującymi przepisami!",
        "***********************************************",
        "",
    };
    for (const char *line : kLines)
        LogPrinter(TTL(QString::fromUtf8(line)));
}

bool TQamFiscalPrinter::reportUnsupported(const QString &lPrefix, const QString &lFamily)
{
    const TIniFile ini(fConfigFile, QString(), true);
    const QStringList sections = ZulDeviceSections(ini, lPrefix);
    for (const QString &section : sections)
        LogPrinter(QStringLiteral("Uwaga: ") + lFamily + QStringLiteral(" nie są obsługiwane w tej wersji (") +
                   section + QStringLiteral(": ") + ini.ReadString(section, QStringLiteral("Name"), QString()) +
                   QLatin1Char(')'));
    return sections.isEmpty();
}

bool TQamFiscalPrinter::InitGPrinters()
{
    return reportUnsupported(QStringLiteral("GPrinter"), QStringLiteral("drukarki stronicowe"));
}

bool TQamFiscalPrinter::InitScanners()
{
    return reportUnsupported(QStringLiteral("Scanner"), QStringLiteral("skanery"));
}

bool TQamFiscalPrinter::InitTerminals()
{
    return reportUnsupported(QStringLiteral("PaymentTerminal"), QStringLiteral("terminale płatnicze"));
}

bool TQamFiscalPrinter::InitPrinter()
{
    const auto printer = fPrinters.Current();
    return printer && printer->AutoConnect();
}

void TQamFiscalPrinter::DisconnectAll()
{
    for (int32_t i = 0; i < fPrinters.Count(); ++i)
        static_cast<void>(fPrinters.Item(i)->Disconnect());
}

std::shared_ptr<TZulFiscalPrinter> TQamFiscalPrinter::FindPrinter(const QString &lName) const
{
    return fPrinters.Find(lName);
}

QString TQamFiscalPrinter::getActualPrinterName() const
{
    return fPrinters.CurrentName();
}

void TQamFiscalPrinter::applyPingInterval()
{
    for (int32_t i = 0; i < fPrinters.Count(); ++i)
        fPrinters.Item(i)->setPingInterval(fCONFIG.fAutoPing ? kPingSeconds : 0);
}

bool TQamFiscalPrinter::InitTasks()
{
    if (APP && APP->XMLHomeFile())
        TZulConfigOverrides::ApplyProgramDefinition(fCONFIG, APP->XMLHomeFile()->DocumentElement());
    const struct
    {
        bool on;
        const char *name;
    } channels[] = {
        {fCONFIG.fFolderMonitor, "FolderMonitor"}, {fCONFIG.fFTPMonitor, "FTPMonitor"},
        {fCONFIG.fHTTPServer, "HTTPServer"},       {fCONFIG.fTCPServer, "TCPServer"},
        {fCONFIG.fXMLMonitor, "XMLMonitor"},       {fCONFIG.fKVGateMonitor, "KVGateMonitor"},
        {fCONFIG.fAtomStoreMonitor, "AtomStoreMonitor"},
    };
    for (const auto &channel : channels)
        if (channel.on)
            LogPrinter(QStringLiteral("Uwaga: kanał ") + QLatin1String(channel.name) +
                       QStringLiteral(" nie jest obsługiwany w tej wersji."));
    return true;
}

void TQamFiscalPrinter::ProcessMessages()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

// ---- Logs -----------------------------------------------------------------------------------

void TQamFiscalPrinter::LogPrinter(const QString &S)
{
    fLogs->LogPrinter(nullptr, S);
}

void TQamFiscalPrinter::LowLogPrinter(const QString &S)
{
    fLogs->LowLogPrinter(nullptr, S);
}
