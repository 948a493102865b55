// The application object: life cycle, device lists and the application tick.
#include "service/uZulPrinter.h"

#include "framework/ZulApp.h"
#include "database/ZulDatabases.h"
#include "core/ZulError.h"
#include "emulators/ZulFiscalEmulator.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "core/ZulIniFiles.h"
#include "devices/terminal/ZulPaymentTerminal.h"
#include "core/ZulPromptLine.h"
#include "framework/ZulThread.h"
#include "framework/ZulWebAPI.h"
#include "core/ZulXMLReader.h"
#include "service/channels/uZulChannelRegistry.h"
#include "service/uZulCardPayments.h"
#include "service/queue/uZulChangeWatch.h"
#include "service/queue/uZulDocumentPool.h"
#include "service/queue/uZulScanRows.h"
#include "service/queue/uZulTransactionLog.h"
#include "framework/ZulFormVCLMessage.h"
#include "service/queue/uZulJobIntake.h"
#include "service/uZulDataFolder.h"
#include "service/uZulPrinterLogs.h"
#include "service/uZulPostXML.h"
#include "service/uZulWebActions.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/queue/uZulInstances.h"
#include "platform/ZulProcessTag.h"
#include "service/uZulServiceText.h"
#include "service/commands/uZulCommandInterpreter.h"
#include "service/uZulServiceCommandHost.h"
#include "devices/gprinter/uGPrinter.h"
#include "devices/scanner/uScanner.h"
#include "platform/ZulMainThread.h"
#include "platform/ZulEndingWait.h"
#include "platform/ZulProgramEnd.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QWidget>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcZulService, "zul.service")

namespace {

const QString kRegistryKey = QStringLiteral("Software\\Kivomar\\zulPrinter");
const QString kWindow = QStringLiteral("Window");
constexpr int32_t kPingSeconds = 30;
constexpr int32_t kDevicesTick = 4;
constexpr int32_t kResumeTicks = 250;
constexpr int32_t kBeatTicks = 40;    // 10 s: this run shows other machines' runs that it goes on
constexpr int32_t kSweepTicks = 240;  // 60 s: what runs that ended left taken is marked
constexpr int32_t kFreeMemoryTicks = 40;  // 10 s: memory freed after load goes back to the system
constexpr int32_t kEndThreadsMs = 600;
constexpr int32_t kBluetoothDiscoveryMs = 5000;
// The pages the SQLite log grows to before they are copied into the file and the log is
// written again from its start: a flush of pages written over old ones puts only them on the
// disk, while one that makes the log longer puts its new length there as well.
constexpr int32_t kLogPages = 256;

bool readsOne(const TIniFile &lINI, const QString &lSection, const QString &lKey, const QString &lDefault)
{
    return lINI.ReadString(lSection, lKey, lDefault) == QLatin1String("1");
}

// Whether a fiscal printer section names a Bluetooth device as its port ("@" and the
// device), the port form the front connects over Bluetooth.
bool configuresBluetoothPrinter(const QString &lConfigFile)
{
    const TIniFile ini(lConfigFile, QString(), true);
    const QStringList sections = ZulDeviceSections(ini, QStringLiteral("FiscalPrinter"));
    return std::any_of(sections.begin(), sections.end(), [&ini](const QString &lSection) {
        return ini.ReadString(lSection, QStringLiteral("Port"), QString()).startsWith(QLatin1Char('@'));
    });
}

bool dataFolderExists()
{
    return APP && QFileInfo(APP->PATH.DATA).isDir();
}

} // namespace

// ---- Creation and destruction -------------------------------------------------------------

TQamFiscalPrinter::TQamFiscalPrinter()
    : fCONFIG(APP ? APP->PATH.DATA : QString()), fRunOwner(ZulOwnProcessTag())
{
    const QString dataFolder = APP ? APP->PATH.DATA : QString();
    fLogs = std::make_unique<TZulPrinterLogs>(dataFolder, [this](TZulLog lLog) {
        return APP && TZulPrinterLogs::FileSwitchOf(lLog, fCONFIG.fLogFile, fCONFIG.fLowLogFile, APP->isDEVELOPER()) &&
               dataFolderExists();
    });
    TZulFiscalPrinter::SetBluetoothLog([this](TObject *, const QString &S) { LogPrinter(S); });
    fJobIntake = std::make_unique<TZulJobIntake>(*this);
    fDocumentPool = std::make_unique<TZulDocumentPool>(*this);
    fChangeMarks = std::make_unique<TZulChangeMarks>();
    fCommandHost = std::make_unique<TZulServiceCommandHost>(*this);
    fInterpreter = std::make_unique<TZulCommandInterpreter>(*fCommandHost);
    fCardPayments = std::make_unique<TZulCardPayments>(cardServices());
    fWebActions = std::make_unique<TZulWebActions>(webActionTargets());
    fTickWork.RunPool = [this] { RunPool(0, false); };
    fTickWork.RunFiscalPool = [this] { RunFiscalPool(0); };
    fTickWork.RunFormTimers = [this] { runFormTimers(); };
    if (APP) {
        APP->PATH.REGISTRYKEY = kRegistryKey;
        fConfigFile = APP->PATH.CONFIGFILE;
        if (APP->CMDLines())
            TZulConfigOverrides::RegisterSwitches(*APP->CMDLines());
    }
}

TQamFiscalPrinter::~TQamFiscalPrinter()
{
    // Web-service actions still queued are dropped: the waits below serve queued calls.
    fWebActions.reset();
    TZulFiscalPrinter::SetBluetoothLog({});
    // The channels call into this object: they must have ended before this object goes.
    for (IZulChannel *channel : std::as_const(fChannels)) {
        if (!channel)
            continue;
        channel->Worker().setOnFinish({});
        channel->Worker().TerminateAndWait();
    }
    freeEmulator();
    fInstances.reset();
    fCardPayments.reset();
    fTransactionLog.reset();
    // A scanner still held elsewhere must not reach the freed database either.
    for (int32_t i = 0; i < fScanners.Count(); ++i)
        fScanners.Item(i)->setRecordsProvider({});
    fScanners.Release();
    setDB(nullptr);
    fDatabase.reset();
    fPrinters.Release();
    fTerminals.Release();
    fGPrinters.Release();
}

// ---- Start ----------------------------------------------------------------------------------

void TQamFiscalPrinter::Init()
{
    if (APP)
        fConfigFile = APP->PATH.CONFIGFILE;
    TZulSettingsFile::WriteDefaultFile(fConfigFile);
    ZulRunOnMainThread([this] { readSettings(false, false); });
    fStartRunUncounted = true;
    if (APP && APP->CMDLines())
        TZulConfigOverrides::ApplySwitches(fCONFIG, *APP->CMDLines());
    sayIfTheEndCannotWakeWaits();
    openDatabase();
    prepareJobTables();
    if (APP && APP->CMDLines() && APP->CMDLines()->isParam(QStringLiteral("file")))
        TZulConfigOverrides::ApplyFileSwitch(fCONFIG);
    startBluetoothDiscovery();
}

// A SQLite database keeps its journal ahead of the file, and its commits write without
// flushing: a commit outlives a crash of the program at once, and a power cut once the job
// queue puts it on the disk (SyncToDisk) before it acts on the outside world: before a
// taken job file is deleted, before a device prints a document. One flush then covers many
// small commits.
void TQamFiscalPrinter::openDatabase()
{
    setDB(nullptr);
    fDatabase = TQamDatabase::CreateByLinkText(fCONFIG.fDBURL);
    if (fDatabase->Dialect().Kind() == TQamServerKind::SQLite) {
        try {
            const TQamResultData mode = fDatabase->RunQuery(QStringLiteral("PRAGMA journal_mode=WAL"));
            if (mode.Rows.value(0).value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
                fDatabase->RunQuery(QStringLiteral("PRAGMA synchronous=NORMAL"));
                fDatabase->RunQuery(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(kLogPages));
            } else {
                qCWarning(lcZulService, "The database keeps its rollback journal");
            }
        } catch (const std::exception &e) {
            qCWarning(lcZulService, "The database keeps its rollback journal: %s", e.what());
        }
    }
    setDB(fDatabase.get());
}

// Without the end's pipe, a wait on a device ends only at its next step or time-out once the
// program is told to end: a person starting the service is told so, once.
void TQamFiscalPrinter::sayIfTheEndCannotWakeWaits()
{
    if (ZulProgramEndDescriptor() < 0)
        fLogs->LogPrinterAlert(QStringLiteral(" *** Koniec programu: brak potoku sygnału końca - "
                                              "oczekiwanie na urządzenie może opóźnić zamknięcie programu"));
}

// A database whose job tables cannot be made, or a SQLite file that fails SQLite's quick
// check, is closed: the service then runs without one, and says why in the main log and on
// the error output, where a person starting it sees it.
void TQamFiscalPrinter::prepareJobTables()
{
    fDatabaseProblem.clear();
    try {
        checkDatabaseFile();
        TZulPrinterTables::CreateOrExtend(*fDatabase);
        fInstances = std::make_unique<TZulInstances>(*fDatabase, fRunOwner);
        fInstances->Join();
        fInstances->SweepInterrupted();
        fTransactionLog = std::make_unique<TZulTransactionLog>(*fDatabase, fRunOwner);
    } catch (const std::exception &e) {
        fDatabaseProblem = ZulErrorText(e);
        const QString line = QStringLiteral(" *** Baza danych zadań: ") + fDatabaseProblem +
                             QStringLiteral(" - program działa bez bazy danych zadań");
        fLogs->LogPrinterAlert(line);
        fInstances.reset();
        fTransactionLog.reset();
        setDB(nullptr);
        fDatabase.reset();
    }
}

// A SQLite file some bytes of which were overwritten opens, and even answers some queries:
// its damage shows in SQLite's quick check, which reads every page without comparing indexes
// to tables, so it stays fast on a large file.
void TQamFiscalPrinter::checkDatabaseFile()
{
    if (fDatabase->Dialect().Kind() != TQamServerKind::SQLite)
        return;
    QString outcome;
    try {
        const TQamResultData answer = fDatabase->RunQuery(QStringLiteral("PRAGMA quick_check"));
        if (answer.Rows.size() == 1 && answer.Rows.first().value(0).toString().compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0)
            return;
        outcome = answer.Rows.value(0).value(0).toString();
    } catch (const std::exception &e) {
        outcome = ZulErrorText(e);
    }
    throw ZulError(QStringLiteral("plik bazy danych jest uszkodzony (%1): odłóż go w inne miejsce i uruchom program "
                                  "ponownie, a założy nowy (zob. README)").arg(outcome));
}

// A discovery wakes the Bluetooth stack, which complains where there is none: only a
// configured fiscal printer reached over Bluetooth needs one.
void TQamFiscalPrinter::startBluetoothDiscovery()
{
    if (!configuresBluetoothPrinter(fConfigFile))
        return;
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

void TQamFiscalPrinter::readSettings(bool lReinitPrinters, bool lCountRun)
{
    if (lCountRun)
        TZulSettingsFile::Read(fCONFIG, fConfigFile, autoStartRequest());
    else
        TZulSettingsFile::ReadKeysOnly(fCONFIG, fConfigFile);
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

TZulSettingsFile::TAutoStartRequest TQamFiscalPrinter::autoStartRequest()
{
    return [](bool lOn, const QString &lArguments) {
        const QString name = APP ? APP->INFO.NAME : QStringLiteral("zulPrinter");
        if (!TZulAutoStart(TZulAutoStart::UserFolder(), QCoreApplication::applicationFilePath(), name)
                 .Set(lOn, lArguments))
            qCWarning(lcZulService, "The automatic start at logon cannot be set");
    };
}

// The start's reading of the settings is counted once the devices and servers are up, or
// at the end when they never came: storing the count waits for the disk, which a busy
// machine may hold up for most of a second.
void TQamFiscalPrinter::countStartRun()
{
    if (std::exchange(fStartRunUncounted, false))
        TZulSettingsFile::CountRun(fConfigFile, autoStartRequest());
}

// ---- Running --------------------------------------------------------------------------------

void TQamFiscalPrinter::RunGUI(QWidget *lForm)
{
    if (lForm) {
        int32_t width = lForm->width();
        int32_t height = lForm->height();
        TZulSettingsFile::ReadWindowSize(fConfigFile, width, height);
        lForm->resize(width, height);
    }
    takeFileSwitch();
}

// The switch "file" hands its job file to the intake and runs the file pool at once.
void TQamFiscalPrinter::takeFileSwitch()
{
    if (!APP || !APP->CMDLines() || !APP->CMDLines()->isParam(QStringLiteral("file")))
        return;
    const QString file = APP->CMDLines()->Param(QStringLiteral("file"), 0, QString());
    QString error;
    try {
        ParseFile(file, file, true, ZulJobSource::FileSwitch, error, 0, QString());
    } catch (const std::exception &e) {
        LogPrinter(QStringLiteral(" *** Błąd przy przetwarzaniu pliku! (Msg:") + ZulErrorText(e) + QLatin1Char(')'));
    }
}

void TQamFiscalPrinter::AfterRunGUI()
{
    bindHomeWindow();
    writeBanner();
    if (APP && APP->URLS().isEmpty())
        LogPrinter(QStringLiteral("Info: ") + TZulWebApi::kNoAddress + QStringLiteral(": program się z nią nie łączy"));
    // The settings are read: nothing is gained by waiting for the tick.
    QTimer::singleShot(0, fStartContext.get(), [this] { bringDevicesUp(); });
    // The switch "min" sends the window to the tray once it is shown, as the loop starts.
    if (APP && APP->CMDLines() && APP->CMDLines()->isParam(QStringLiteral("min")))
        QTimer::singleShot(0, fStartContext.get(), [] { APP->HideApp(); });
}

void TQamFiscalPrinter::writeBanner()
{
    if (!APP)
        return;
    const QString nameAndVersion = APP->INFO.NAME + QStringLiteral(" v") + APP->INFO.VERSION;
    QString banner = QLatin1Char(' ') + ZulTTL(QStringLiteral("Program:")).rightJustified(10, QLatin1Char(' ')) +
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
    countStartRun();
    TZulThread::TerminateAllThread(kEndThreadsMs);
    DisconnectAll();
    if (fInstances)
        runTickWork([this] { fInstances->Leave(); });
}

// The schedule with the 250 ms tick: devices and channels one second after the timer starts
// unless the start brought them up already, the document pool every second, the file pool
// every 2.5 s, a paused pool resumed every 62.5 s, the idle disconnection 15 s after the last
// device use; for the runs of other machines sharing the database a beat every 10 s and a
// sweep of what ended runs left taken every minute; the memory freed after a burst of load
// handed back within 10 s. The pools polled by the ticks of one wake-up, the beat and the
// sweep ask the database for its change mark once.
void TQamFiscalPrinter::RunTimer(int32_t lTimer)
{
    if (!APP)
        return;
    fChangeMarks->setShared(true);
    const auto ownMarks = qScopeGuard([this] { fChangeMarks->setShared(false); });
    if (lTimer == kDevicesTick && !fDevicesUp)
        bringDevicesUp();
    if (lTimer % 4 == 0)
        runTickWork(fTickWork.RunPool);
    if (lTimer % 10 == 0)
        runTickWork(fTickWork.RunFiscalPool);
    if (fDisablePool && lTimer % kResumeTicks == 0) {
        LogPrinter(ZulTTL(QStringLiteral("Info: Wznawiam przetwarzanie kolejki...")));
        fDisablePool = false;
    }
    countDownIdleDisconnect();
    if (lTimer > 0 && fCONFIG.fFrequency > 0 && lTimer % (fCONFIG.fFrequency * 4) == 0)
        runTickWork(fTickWork.RunFormTimers);
    if (fInstances && lTimer > 0 && lTimer % kBeatTicks == 0)
        runTickWork([this] { fInstances->Beat(fChangeMarks.get()); });
    if (fInstances && lTimer > 0 && lTimer % kSweepTicks == 0)
        runTickWork([this] { fInstances->SweepInterrupted(fChangeMarks.get()); });
    if (lTimer > 0 && lTimer % kFreeMemoryTicks == 0)
        static_cast<void>(fFreeMemory.Check());
}

// An error of one piece of work (a lost database) is logged; the tick goes on.
void TQamFiscalPrinter::runTickWork(const std::function<void()> &lWork)
{
    if (!lWork)
        return;
    try {
        lWork();
    } catch (const std::exception &e) {
        LogPrinter(QStringLiteral("Error: ") + ZulErrorText(e));
    }
}

// The channels first, so the command servers listen and answer while a slow device connects.
// Under AutoDisconnect the devices come up only when a job or a command needs them.
void TQamFiscalPrinter::bringDevicesUp()
{
    fDevicesUp = true;
    InitTasks();
    if (!fCONFIG.fAutoDisconnect) {
        fDisablePool = true;
        InitPrinters();
        InitGPrinters();
        InitScanners();
        InitTerminals();
        fDisablePool = false;
    }
    countStartRun();
}

void TQamFiscalPrinter::countDownIdleDisconnect()
{
    if (!fCONFIG.fAutoDisconnect || fAutoDisconnectTimer <= 0)
        return;
    if (--fAutoDisconnectTimer > 0)
        return;
    LogPrinter(ZulTTL(QStringLiteral("Info: Automatyczne rozłączenie drukarek...")));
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
    runHomeHook(QStringLiteral("fOnBeforeInitPrinters"));
    setUpEmulator();
    showEmulatorTab();
    fPrinters.Clear();
    bool result = false;
    try {
        const TIniFile ini(fConfigFile, QString(), true);
        for (const QString &section : ZulDeviceSections(ini, QStringLiteral("FiscalPrinter"))) {
            runDeviceHook(QStringLiteral("fOnBeforeInitPrinter"), ini, section, QStringLiteral("FiscalPrinter"));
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
    runHomeHook(QStringLiteral("fOnAfterInitPrinters"));
    return result;
}

std::shared_ptr<TZulFiscalPrinter> TQamFiscalPrinter::makePrinter(const TIniFile &lINI, const QString &lSection)
{
    auto front = TPrinterList::Make();
    front->setLog([this](TObject *, const QString &S) { LogPrinter(S); });
    front->setLowLog([this](TObject *, const QString &S) { LowLogPrinter(S); });
    front->setProcEvent([this] { ProcessMessages(); });
    front->setWaitEvent([this] { WaitForMessages(); });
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
        LogPrinter(ZulTTL(QString::fromUtf8(line)));
}

bool TQamFiscalPrinter::InitTerminals()
{
    bool result = false;
    ZulRunOnMainThread([&] { result = rebuildTerminals(); });
    return result;
}

// A terminal under a running payment keeps its list: a new front would take its link away.
bool TQamFiscalPrinter::rebuildTerminals()
{
    runHomeHook(QStringLiteral("fOnBeforeInitTerminals"));
    const auto after = qScopeGuard([this] { runHomeHook(QStringLiteral("fOnAfterInitTerminals")); });
    if (PaymentRunning()) {
        LogPrinter(QStringLiteral("Terminal: Trwa przetwarzanie płatności! Lista terminali bez zmian."));
        return false;
    }
    fTerminals.Clear();
    try {
        const TIniFile ini(fConfigFile, QString(), true);
        for (const QString &section : ZulDeviceSections(ini, QStringLiteral("PaymentTerminal"))) {
            const auto front = makeTerminal(ini, section);
            fTerminals.Add(ini.ReadString(section, QStringLiteral("Name"), QString()), front);
            if (ini.ReadBool(section, QStringLiteral("Default"), false) && !fTerminals.Current())
                fTerminals.setCurrent(front);
        }
        if (!fTerminals.Current() && fTerminals.Count() > 0)
            fTerminals.setCurrent(fTerminals.Item(0));
        fDisablePool = false;
        return true;
    } catch (const std::exception &e) {
        LogPrinter(QStringLiteral("Error: ") + ZulErrorText(e));
        return false;
    }
}

std::shared_ptr<TZulPaymentTerminal> TQamFiscalPrinter::makeTerminal(const TIniFile &lINI, const QString &lSection)
{
    auto front = TTerminalList::Make();
    front->setLog([this](TObject *, const QString &S) { LogPrinter(S); });
    front->setLowLog([this](TObject *, const QString &S) { LowLogTerminal(S); });
    front->setProcEvent([this] { ProcessMessages(); });
    front->setWaitEvent([this] { WaitForMessages(); });
    // A transaction the terminal ended while nobody asked is stored like any other.
    front->setTransactionEvent([this](TObject *, const TZulCardTransaction &lTransaction) {
        static_cast<void>(fCardPayments->SaveTransactionLog(lTransaction.TransactionType, 0, lTransaction.Record,
                                                            lTransaction.ResultCode));
    });
    static_cast<void>(front->LoadSettings(&lINI, lSection));
    const auto key = [&](const char *lKey) { return lINI.ReadString(lSection, QLatin1String(lKey), QString()); };
    // A failed connect leaves the front listed with its error.
    static_cast<void>(front->Connect(key("Protocol"), key("Port"), key("IP"),
                                     lINI.ReadInteger(lSection, QStringLiteral("IPPort"), 0), false));
    return front;
}

bool TQamFiscalPrinter::InitTerminal()
{
    const auto terminal = Terminal();
    if (!terminal)
        return false;
    static_cast<void>(terminal->AutoConnect());
    return true;
}

bool TQamFiscalPrinter::InitPrinter()
{
    const auto printer = Printer();
    return printer && printer->AutoConnect();
}

// The list is rebuilt on the main thread: other threads read it there, through
// ZulRunOnMainThread, which calls at once on the main thread.
void TQamFiscalPrinter::DisconnectAll()
{
    ZulRunOnMainThread([this] {
        static_cast<void>(ZulPumpingWait(DisconnectWaitMs, TZulCardPayments::WaitStepMs, [this] { ProcessMessages(); },
                                         [this] { return !PaymentRunning(); }));
        for (int32_t i = 0; i < fTerminals.Count(); ++i)
            static_cast<void>(fTerminals.Item(i)->Disconnect());
        for (int32_t i = 0; i < fPrinters.Count(); ++i)
            static_cast<void>(fPrinters.Item(i)->Disconnect());
    });
}

std::shared_ptr<TZulFiscalPrinter> TQamFiscalPrinter::FindPrinter(const QString &lName) const
{
    std::shared_ptr<TZulFiscalPrinter> printer;
    ZulRunOnMainThread([&] { printer = fPrinters.Find(lName); });
    return printer;
}

std::shared_ptr<TZulPaymentTerminal> TQamFiscalPrinter::FindTerminal(const QString &lName) const
{
    std::shared_ptr<TZulPaymentTerminal> terminal;
    ZulRunOnMainThread([&] { terminal = fTerminals.Find(lName); });
    return terminal;
}

std::shared_ptr<TZulPaymentTerminal> TQamFiscalPrinter::Terminal() const
{
    std::shared_ptr<TZulPaymentTerminal> terminal;
    ZulRunOnMainThread([&] { terminal = fTerminals.Current(); });
    return terminal;
}

bool TQamFiscalPrinter::PaymentRunning() const
{
    for (int32_t i = 0; i < fTerminals.Count(); ++i)
        if (fTerminals.Item(i)->PaymentRunning())
            return true;
    const TfTerminalForm *form = fCardPayments ? fCardPayments->TerminalForm() : nullptr;
    return form && form->PaymentRunning();
}

std::shared_ptr<TZulFiscalPrinter> TQamFiscalPrinter::Printer() const
{
    std::shared_ptr<TZulFiscalPrinter> printer;
    ZulRunOnMainThread([&] { printer = fPrinters.Current(); });
    return printer;
}

QString TQamFiscalPrinter::getActualPrinterName() const
{
    QString name;
    ZulRunOnMainThread([&] { name = fPrinters.CurrentName(); });
    return name;
}

// ---- Scanners -------------------------------------------------------------------------------

bool TQamFiscalPrinter::InitScanners()
{
    bool result = false;
    ZulRunOnMainThread([&] { result = rebuildScanners(); });
    return result;
}

bool TQamFiscalPrinter::rebuildScanners()
{
    TZulApp::resetRegionalSettings();
    runHomeHook(QStringLiteral("fOnBeforeInitScanners"));
    const auto after = qScopeGuard([this] { runHomeHook(QStringLiteral("fOnAfterInitScanners")); });
    fScanners.Clear();
    try {
        const TIniFile ini(fConfigFile, QString(), true);
        for (const QString &section : ZulDeviceSections(ini, QStringLiteral("Scanner"))) {
            runDeviceHook(QStringLiteral("fOnBeforeInitScanner"), ini, section, QStringLiteral("Scanner"));
            const auto scanner = makeScanner(ini, section);
            fScanners.Add(ini.ReadString(section, QStringLiteral("Name"), QString()), scanner);
            if (ini.ReadBool(section, QStringLiteral("Default"), false) && !fScanners.Current())
                fScanners.setCurrent(scanner);
        }
        if (!fScanners.Current() && fScanners.Count() > 0)
            fScanners.setCurrent(fScanners.Item(0));
        return true;
    } catch (const std::exception &e) {
        LogPrinter(QStringLiteral("Error: ") + ZulErrorText(e));
    }
    return false;
}

std::shared_ptr<TZulScanner> TQamFiscalPrinter::makeScanner(const TIniFile &lINI, const QString &lSection)
{
    auto scanner = TScannerList::Make();
    scanner->setLog([this](TObject *, const QString &S) { LogPrinter(S); });
    scanner->setLowLog([this](TObject *, const QString &S) { LowLogPrinter(S); });
    scanner->setProcEvent([this] { ProcessMessages(); });
    if (!fScanRows)
        fScanRows = std::make_unique<TZulScanRows>([this] { return Database(); });
    scanner->setRecordsProvider([this]() -> IZulScanRecords * { return Database() ? fScanRows.get() : nullptr; });
    static_cast<void>(scanner->LoadSettings(&lINI, lSection));
    // A failed connect leaves the scanner listed with its error; a scan on it answers 0.
    static_cast<void>(scanner->Connect(lINI.ReadString(lSection, QStringLiteral("Port"), QString())));
    return scanner;
}

// A scanner still held elsewhere must not reach the freed logs or database.
bool TQamFiscalPrinter::InitScanner()
{
    const auto scanner = Scanner();
    if (!scanner)
        return false;
    static_cast<void>(scanner->AutoConnect());
    return true;
}

std::shared_ptr<TZulScanner> TQamFiscalPrinter::FindScanner(const QString &lName) const
{
    std::shared_ptr<TZulScanner> scanner;
    ZulRunOnMainThread([&] { scanner = fScanners.Find(lName); });
    return scanner;
}

std::shared_ptr<TZulScanner> TQamFiscalPrinter::Scanner() const
{
    std::shared_ptr<TZulScanner> scanner;
    ZulRunOnMainThread([&] { scanner = fScanners.Current(); });
    return scanner;
}

void TQamFiscalPrinter::applyPingInterval()
{
    for (int32_t i = 0; i < fPrinters.Count(); ++i)
        fPrinters.Item(i)->setPingInterval(fCONFIG.fAutoPing ? kPingSeconds : 0);
}

bool TQamFiscalPrinter::InitTasks()
{
    ZulRunOnMainThread([this] { makeChannels(); });
    if (APP && APP->XMLHomeFile())
        TZulConfigOverrides::ApplyProgramDefinition(fCONFIG, APP->XMLHomeFile()->DocumentElement());
    ZulRunOnMainThread([this] { switchChannels(); });
    return true;
}

// The channels hand their jobs to the job intake and run on their own threads; fetched
// documents wait in the data folder's import folder.
void TQamFiscalPrinter::makeChannels()
{
    const QList<TZulChannelEntry> &entries = ZulChannels();
    const QString &data = fCONFIG.fDataFolder;
    const QString import = data.isEmpty() ? QString() : data + ZulDataFolder::Import;
    fChannels.resize(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!fChannels[i]) {
            fChannels[i] = entries[i].Make({this, *fJobIntake, channelHooks(), fInterpreter->Runner(), data, import});
            fChannels[i]->Worker().setOnFinish([this](TZulThread *lSender) { MonitorFinished(lSender); });
        }
        fChannels[i]->Configure(fCONFIG);
    }
}

TZulChannelHooks TQamFiscalPrinter::channelHooks()
{
    TZulChannelHooks hooks;
    hooks.PrinterNames = [this] {
        QStringList names;
        ZulRunOnMainThread([&] {
            for (int32_t i = 0; i < fPrinters.Count(); ++i)
                names.append(fPrinters.Name(i));
        });
        return names;
    };
    // A failing folder filter adds no names; the channel goes on with the files it found.
    hooks.FilterFiles = [this](const QString &lFolder, QString &lAnswer) {
        try {
            return FilterFiles(lFolder, lFolder, lAnswer, QStringLiteral("folder"), QString());
        } catch (const std::exception &e) {
            LogPrinter(QStringLiteral(" *** ") + ZulErrorText(e));
            lAnswer.clear();
            return false;
        }
    };
    hooks.Log = [this](const QString &lLine) { LogPrinter(lLine); };
    hooks.LowLog = [this](const QString &lLine) { LowLogPrinter(lLine); };
    hooks.HomeCaption = [] {
        std::optional<QString> caption;
        ZulRunOnMainThread([&caption] {
            if (APP && APP->HomeForm())
                caption = APP->HomeForm()->windowTitle();
        });
        return caption;
    };
    hooks.DeviceWaiting = [this] { return DeviceWaiting(); };
    hooks.Permits = [this](const TZulCommandSession &lSession, QStringList &lAnswers) {
        return fInterpreter->Permits(lSession, lAnswers);
    };
    hooks.Printer = [this](bool lSetUp) { return lSetUp ? ZulQueuePrinter(*this, QString()) : Printer(); };
    hooks.Database = [this] { return Database(); };
    hooks.Settings = [this]() -> TCONFIG & { return fCONFIG; };
    return hooks;
}

// Every channel is switched off first, then on by its switch: a channel that stays on starts
// afresh with its new properties.
void TQamFiscalPrinter::switchChannels()
{
    for (IZulChannel *channel : std::as_const(fChannels)) {
        if (channel)
            channel->Switch(false);
    }
    runHomeHook(QStringLiteral("fOnBeforeInitTasks"));
    const auto after = qScopeGuard([this] { runHomeHook(QStringLiteral("fOnAfterInitTasks")); });
    const QList<TZulChannelEntry> &entries = ZulChannels();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const bool on = fCONFIG.*entries[i].Switch;
        if (fChannels[i])
            fChannels[i]->Switch(on);
    }
}

IZulChannel *TQamFiscalPrinter::Channel(const QString &lName) const
{
    const QList<TZulChannelEntry> &entries = ZulChannels();
    for (qsizetype i = 0; i < fChannels.size(); ++i) {
        if (entries[i].Name == lName)
            return fChannels[i];
    }
    return nullptr;
}

void TQamFiscalPrinter::EndChannel(const QString &lName)
{
    const QList<TZulChannelEntry> &entries = ZulChannels();
    for (qsizetype i = 0; i < fChannels.size(); ++i) {
        if (entries[i].Name != lName || !fChannels[i])
            continue;
        IZulChannel *channel = std::exchange(fChannels[i], nullptr);
        channel->Switch(false);
        channel->Worker().Terminate();
    }
}

void TQamFiscalPrinter::MonitorFinished(TZulThread *lSender)
{
    if (lSender == fEmulator)
        fEmulator = nullptr;
    for (IZulChannel *&channel : fChannels) {
        if (channel && lSender == &channel->Worker())
            channel = nullptr;
    }
}

// The channel pointer lives on the main thread: other threads queue the request there.
void TQamFiscalPrinter::RunLoop()
{
    fDisablePool = false;
    const auto poll = [this] {
        for (IZulChannel *channel : std::as_const(fChannels)) {
            if (channel)
                channel->Worker().RunLoopNow();
        }
    };
    ZulPostToMainThread(poll);
}

// ---- The job queue --------------------------------------------------------------------------

int32_t TQamFiscalPrinter::ParseFile(const QString &lFileName, const QString &lOrgFileName, bool autoRunPool,
                                     int32_t source, QString &Err, int32_t XMLURLSource, const QString &lPrinterName)
{
    return fJobIntake->ParseFile(lFileName, lOrgFileName, autoRunPool, source, Err, XMLURLSource, lPrinterName);
}

bool TQamFiscalPrinter::FilterFiles(const QString &lFileName, const QString &lOrgFileName, QString &lCode,
                                    const QString &lType, const QString &lPrinterName)
{
    return fJobIntake->FilterFiles(lFileName, lOrgFileName, lCode, lType, lPrinterName);
}

bool TQamFiscalPrinter::RunFiscalPool(int32_t lID)
{
    return fJobIntake->RunFiscalPool(lID);
}

void TQamFiscalPrinter::RunCommandScript(const QString &lScript, const QString &lFileName, int32_t lSource,
                                         int32_t lSenderRef, const QString &lPrinterName, int32_t lRecordId)
{
    fJobIntake->RunCommandScript(lScript, lFileName, lSource, lSenderRef, lPrinterName, lRecordId);
}

bool TQamFiscalPrinter::RunPool(int32_t lID, bool lMust)
{
    return fDocumentPool->RunPool(lID, lMust);
}

void TQamFiscalPrinter::SettleUnknown(TZulFiscalPrinter &lPrinter)
{
    fDocumentPool->SettleUnknown(lPrinter);
}

int32_t TQamFiscalPrinter::ProcessRecipents(const IXMLNode *lRoot, int32_t lID, const QString &lPrinterName)
{
    return fDocumentPool->ProcessRecipents(lRoot, lID, lPrinterName);
}

bool TQamFiscalPrinter::RunCmd(TZulCommandSession &lSession, QStringList &lAnswers, const QString &lLine)
{
    if (fCommandRunner)
        return fCommandRunner(lSession, lAnswers, lLine);
    return fInterpreter->Run(lSession, lAnswers, lLine);
}

void TQamFiscalPrinter::WebAPIResultParseNode(const QString &CMD, IXMLNode *lNode)
{
    fWebActions->Parse(CMD, lNode);
}

bool TQamFiscalPrinter::WebAPIMaySave(const QString &lFile)
{
    return fWebActions->MaySave(lFile);
}

void TQamFiscalPrinter::WebAPISaveRefused(const QString &lName)
{
    fWebActions->SaveRefused(lName);
}

TZulWebActionTargets TQamFiscalPrinter::webActionTargets()
{
    TZulWebActionTargets t;
    t.ConfigFile = [this] { return ConfigFile(); };
    t.DataFolder = [] { return APP ? APP->PATH.DATA : QString(); };
    t.Log = [this](const QString &lLine) { LogPrinter(lLine); };
    t.ReloadSettings = [this](bool lReinitPrinters) { ReloadSettings(lReinitPrinters); };
    t.DeviceWaiting = [this] { return DeviceWaiting(); };
    t.InitTerminals = [this] { InitTerminals(); };
    t.InitPrinters = [this] { InitPrinters(); };
    t.InitGPrinters = [this] { InitGPrinters(); };
    t.InitScanners = [this] { InitScanners(); };
    t.InitTasks = [this] { InitTasks(); };
    t.HideApp = [] {
        if (APP)
            APP->HideApp();
    };
    t.RestoreApp = [] {
        if (APP)
            APP->RestoreApp();
    };
    t.Close = [] {
        if (APP)
            APP->CloseRun();
    };
    t.APPTerminate = [] {
        if (APP)
            APP->APPTerminate();
    };
    return t;
}

void TQamFiscalPrinter::Wait(int32_t lMs)
{
    constexpr int32_t kStepMs = 100;
    static_cast<void>(ZulPumpingWait(lMs, kStepMs, [this] { ProcessMessages(); }));
}

QString TQamFiscalPrinter::PostXML(const QString &lURL, const QString &lField, const QString &lValue)
{
    LogPrinter(QStringLiteral("POST ") + ZulLoggableURL(lURL) + QStringLiteral(" [") + lField + QStringLiteral("]"));
    const QString answer = ZulPostXML(lURL, lField, lValue);
    if (answer.startsWith(QLatin1String("#ERROR:")))
        LogPrinter(QStringLiteral("ERROR:") + answer.mid(7));
    else
        LowLogPrinter(QStringLiteral("\r\n") + answer);
    return answer;
}

void TQamFiscalPrinter::CloseApplication()
{
    if (APP)
        APP->Close();
}

void TQamFiscalPrinter::ProcessMessages()
{
    serveEvents(QEventLoop::AllEvents);
}

void TQamFiscalPrinter::WaitForMessages()
{
    serveEvents(QEventLoop::WaitForMoreEvents);
}

void TQamFiscalPrinter::serveEvents(QEventLoop::ProcessEventsFlags lFlags)
{
    if (!ZulOnMainThread())
        return;
    ++fPumpDepth;
    try {
        QCoreApplication::processEvents(lFlags);
    } catch (...) {
        --fPumpDepth;
        throw;
    }
    --fPumpDepth;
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

void TQamFiscalPrinter::LowLogTerminal(const QString &S)
{
    fLogs->LowLogTerminal(nullptr, S);
}

// ---- Card payments --------------------------------------------------------------------------

TZulCardServices TQamFiscalPrinter::cardServices()
{
    TZulCardServices services;
    services.Printer = [this] { return Printer(); };
    services.InitPrinters = [this] { return InitPrinters(); };
    services.Log = [this](const QString &S) { LogPrinter(S); };
    services.Database = [this] { return fTransactionLog ? fDatabase.get() : nullptr; };
    services.Owner = fRunOwner;
    services.ErrorBox = [](const QString &S) {
        if (APP)
            APP->ShowMessageErrorThread(S);
    };
    services.Confirm = [](const QString &lTitle, const QString &lText) {
        return APP && APP->MessageBox(lTitle, lText, mtConfirmation, 1 | 2, QString()) == ID_YES;
    };
    return services;
}

TZulCardOutcome TQamFiscalPrinter::PayByCard(std::shared_ptr<TZulPaymentTerminal> lTerminal, int32_t lDocument,
                                             double lAmount, const QString &lPrintConfirm)
{
    return fCardPayments->PayDocument(std::move(lTerminal), lDocument, lAmount, lPrintConfirm);
}

TZulTransactionLog *TQamFiscalPrinter::TransactionLog()
{
    return fTransactionLog.get();
}
