// TQamFiscalPrinter, the service itself: the application object that TZulApp creates and
// drives. It owns the settings, the service database, the logs and the device lists, brings
// the devices up at the fourth application tick and runs the service's periodic work. It is
// the job queue's context and its command host's owner.
#pragma once

#include "script/ZulScriptValue.h"

#include "framework/ZulBaseApp.h"
#include "platform/ZulFreeMemory.h"
#include "service/uZulPrinterDevices.h"
#include "service/channels/uZulChannel.h"
#include "service/uZulPrinterSettings.h"
#include "service/queue/uZulQueueContext.h"
#include "service/uZulServiceCommandHost.h"

#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class IXMLNode;
class IZulChannel;
class TQamDatabase;
class TZulDocumentPool;
class TZulChangeMarks;
class TZulInstances;
class TZulFiscalPrinter;
class TZulPaymentTerminal;
class TZulGPrinter;
class TZulJobIntake;
class TZulPrinterLogs;
class TZulScanner;
class TZulScanRows;
class TZulThread;
class TZulCommandInterpreter;
class TZulFiscalEmulator;
class TZulFormCreator;
class TZulCardPayments;
class TZulWebActions;
struct TZulWebActionTargets;

class TQamFiscalPrinter : public TZulBaseApp, public IZulCommandHostOwner
{
public:
    using TPrinterList = TZulDeviceList<TZulFiscalPrinter>;
    using TTerminalList = TZulDeviceList<TZulPaymentTerminal>;
    using TScannerList = TZulDeviceList<TZulScanner>;
    using TGPrinterList = TZulDeviceList<TZulGPrinter>;
    // The periodic work of the tick that other units of the service carry out; an empty one
    // is skipped.
    struct TTickWork
    {
        std::function<void()> RunPool;        // the document pool, every 4th tick
        std::function<void()> RunFiscalPool;  // the file pool, every 10th tick
        std::function<void()> RunFormTimers;  // the forms' timer hooks, every Frequency x 4 ticks
    };
    // Registers the main log as the Bluetooth log, fills the settings with their defaults
    // for APP's data folder, sets the registry key and registers the command-line switches.
    // Made by TZulApp while APP exists, on the main thread.
    TQamFiscalPrinter();
    // Frees the settings, the database connection, the device lists and the logs; a front
    // still held elsewhere is freed by its last holder.
    ~TQamFiscalPrinter() override;

    // ---- Life cycle (TZulBaseApp) ------------------------------------------------------
    // Writes the default settings file when there is none (the channels' switches, one
    // simulated fiscal printer), reads the settings, applies the switches, opens the
    // database and prepares the job tables (a database whose tables cannot be made is
    // closed, and the service runs without one), applies the "file" switch and, when a
    // configured fiscal printer's port names a Bluetooth device ("@..."), starts a Bluetooth
    // discovery. Raises ZulError when the database connection itself cannot be made.
    void Init() override;
    void RunConsole() override {}
    // Restores the home window's size from section "Window"; then hands the job file of the
    // switch "file" to the intake (source 2) and runs the file pool for it.
    void RunGUI(QWidget *lForm) override;
    // Binds the home window's log memos ("mLogs", "mLowLogs", "mEmulator"), fills its
    // language menu ("mnLang") and translates it, writes the start banner and brings the
    // devices and channels up as soon as the message loop runs.
    void AfterRunGUI() override;
    void AfterShowGUI() override {}
    void BeforeRun() override {}
    // Ends the worker threads, 600 ms for all of them.
    void BeforeEnd() override;
    // Stores the home window's size in section "Window".
    void BeforeClose() override;
    // The application tick; see the .cpp for the schedule.
    void RunTimer(int32_t lTimer) override;
    // Offers the service to the script: its classes, and this object as Main. Nothing for nil.
    void InitPascal(TZulPascal *lPascal) override;
    // One command of the maker's web-service reply, on the worker's thread: its action is
    // queued to the main thread (TZulWebActions) and never waited for.
    void WebAPIResultParseNode(const QString &CMD, IXMLNode *lNode) override;
    bool WebAPIMaySave(const QString &lFile) override;
    void WebAPISaveRefused(const QString &lName) override;

    // ---- Settings ----------------------------------------------------------------------
    // Reads the settings file into CONFIG and restarts the idle countdown; with
    // lReinitPrinters rebuilds every device list and reconfigures the channels, otherwise
    // sets the fiscal printers' ping interval from AutoPing. Runs on the main thread whatever
    // thread calls it. Always true.
    bool ReloadSettings(bool lReinitPrinters) override;

    // ---- Devices -----------------------------------------------------------------------
    // Rebuilds the fiscal-printer list from the sections "FiscalPrinter1".."FiscalPrinter99"
    // and chooses the current printer (the first "Default", else the first entry). Runs on
    // the main thread whatever thread calls it. False when reading a section raised; the
    // entries added so far stay. A front held by another thread lives on until released.
    bool InitPrinters() override;
    // Rebuilds the page-printer list from the sections "GPrinter1".."GPrinter99" (each
    // connected to the CUPS queue its "Port" names) and chooses the current page printer (the
    // first "Default", else the first entry). Main thread, whatever thread calls it. False
    // when reading a section raised; the entries added so far stay.
    bool InitGPrinters() override;
    // The lookup of TZulDeviceList::Find in the page printers; the current one. Any thread.
    std::shared_ptr<TZulGPrinter> FindGPrinter(const QString &lName) const override;
    std::shared_ptr<TZulGPrinter> GPrinter() const override;
    // AutoConnect of the current page printer; false without one.
    bool InitGPrinter();
    // Rebuilds the payment-terminal list from the sections "PaymentTerminal1".."PaymentTerminal99"
    // (each front reads its section, then connects without automatic disconnection; a failed
    // connect leaves it listed) and chooses the current terminal (the first "Default", else the
    // first entry); success resumes the document pool. Runs on the main thread whatever thread
    // calls it. False when reading a section raised; the entries added so far stay.
    bool InitTerminals() override;
    // AutoConnect of the current payment terminal, true; false without one.
    bool InitTerminal();
    // Rebuilds the scanner list from the sections "Scanner1".."Scanner99" (each scanner
    // connected to its Port, a SANE device name, and writing its scans to the service
    // database) and chooses the current scanner (the first "Default", else the first
    // entry). Main thread whatever thread calls it. False when reading a section raised;
    // the entries added so far stay.
    bool InitScanners();
    // AutoConnect of the current scanner; true, or false without one.
    bool InitScanner();
    // The lookup of TZulDeviceList::Find. Any thread.
    std::shared_ptr<TZulScanner> FindScanner(const QString &lName) const;
    // The current scanner; null when there is none. Any thread.
    std::shared_ptr<TZulScanner> Scanner() const override;
    // AutoConnect of the current fiscal printer; false without one.
    bool InitPrinter();
    // Disconnects every payment terminal, then every fiscal printer, in list order, after a
    // running card payment ended, DisconnectWaitMs passed (counted in whole steps of the
    // pumping wait) or the program's end was asked for (a terminal under a payment refuses the
    // disconnect then). Any thread.
    void DisconnectAll();
    static constexpr int64_t DisconnectWaitMs = 30000;
    // The lookup of TZulDeviceList::Find. Any thread.
    std::shared_ptr<TZulFiscalPrinter> FindPrinter(const QString &lName) const override;
    std::shared_ptr<TZulPaymentTerminal> FindTerminal(const QString &lName) const;
    // The current payment terminal; null without one. Any thread.
    std::shared_ptr<TZulPaymentTerminal> Terminal() const override;
    // A card payment runs on one of the listed terminals. Main thread.
    bool PaymentRunning() const;

    // ---- Card payments -------------------------------------------------------------------
    // The card-payment dialog's bridge: showTerminalForm, waitForTerminalEnd, the last
    // status and the transaction log.
    TZulCardPayments &CardPayments() const override { return *fCardPayments; }
    TZulCardOutcome PayByCard(std::shared_ptr<TZulPaymentTerminal> lTerminal, int32_t lDocument, double lAmount,
                              const QString &lPrintConfirm) override;
    TZulTransactionLog *TransactionLog() override;
    // The list name of the current fiscal printer; empty when there is none. Any thread.
    QString getActualPrinterName() const;
    // The channels of the registry, in its order: makes each one of this build when missing
    // and configures it from the settings, applies the program definition's switches,
    // switches every channel off and then each on by its settings switch. A channel not part
    // of this build is reported in the main log when its switch is on. Always true.
    bool InitTasks();
    // The end notice of a channel or of the emulator host: forgets it, so the next InitTasks
    // makes a new channel.
    void MonitorFinished(TZulThread *lSender);
    // The emulator host while it exists (made at the first fiscal-printer rebuild); null
    // otherwise. Main thread.
    TZulFiscalEmulator *Emulator() const { return fEmulator; }
    // Resumes the document pool and asks the channels for a poll at their next tick. Any
    // thread.
    void RunLoop() override;

    // ---- The job queue -----------------------------------------------------------------
    // Job intake and the file pool (TZulJobIntake).
    int32_t ParseFile(const QString &lFileName, const QString &lOrgFileName, bool autoRunPool, int32_t source,
                      QString &Err, int32_t XMLURLSource, const QString &lPrinterName) override;
    bool FilterFiles(const QString &lFileName, const QString &lOrgFileName, QString &lCode, const QString &lType,
                     const QString &lPrinterName);
    bool RunFiscalPool(int32_t lID) override;
    void RunCommandScript(const QString &lScript, const QString &lFileName, int32_t lSource, int32_t lSenderRef,
                          const QString &lPrinterName, int32_t lRecordId);
    // The document pool (TZulDocumentPool).
    bool RunPool(int32_t lID, bool lMust) override;
    void SettleUnknown(TZulFiscalPrinter &lPrinter) override;
    int32_t ProcessRecipents(const IXMLNode *lRoot, int32_t lID, const QString &lPrinterName);
    // Runs one command line in lSession through the command interpreter, or through the runner
    // set in its place.
    bool RunCmd(TZulCommandSession &lSession, QStringList &lAnswers, const QString &lLine) override;
    void setCommandRunner(TZulCommandRunner lRunner) { fCommandRunner = std::move(lRunner); }
    TZulJobIntake &JobIntake() const { return *fJobIntake; }

    // Pumps the application's events on the main thread; does nothing on other threads. A
    // device's wait calls it; meanwhile DeviceWaiting is true.
    void ProcessMessages() override;
    // The same, waiting for the next event when none is pending: a wait that ends by an event
    // (the end of a page program's work) serves events as they come.
    void WaitForMessages();
    // Waits lMs milliseconds in steps of 100 ms, pumping the events before each step on the
    // main thread, and no longer once the program's end was asked for. Any thread.
    void Wait(int32_t lMs);
    // Posts one form field for a script (ZulPostXML): logs "POST " and the address without its
    // credentials and query, and the field's name, never its value; the answer goes to the
    // low-level log, "ERROR:" and the reason to the main log. Answers the reply or "#ERROR:"
    // and the reason. Blocks its caller until then.
    QString PostXML(const QString &lURL, const QString &lField, const QString &lValue);
    // True while the main thread serves events inside a wait: a channel's request that comes
    // in then waits until the exchange in progress ends.
    bool DeviceWaiting() const { return fPumpDepth > 0; }

    // ---- Properties --------------------------------------------------------------------
    TCONFIG &CONFIG() override { return fCONFIG; }
    // The fiscal-printer list itself: main thread only.
    const TPrinterList &Printers() const override { return fPrinters; }
    // The page-printer list itself: main thread only.
    const TGPrinterList &GPrinters() const override { return fGPrinters; }
    // The payment-terminal and scanner lists themselves: main thread only.
    const TTerminalList &Terminals() const override { return fTerminals; }
    const TScannerList &Scanners() const override { return fScanners; }
    // The current fiscal printer. Any thread.
    std::shared_ptr<TZulFiscalPrinter> Printer() const override;
    // The service database; null when the service runs without one.
    TQamDatabase *Database() const override { return fDatabase.get(); }
    TZulChangeMarks *ChangeMarks() override { return fChangeMarks.get(); }
    // Why the service runs without its job database; empty when it has one.
    QString DatabaseProblem() const override { return fDatabaseProblem; }
    // This run's tag, stamped on the job rows it takes.
    const QString &RunOwner() const override { return fRunOwner; }
    // The channel of that registry name while it exists; null otherwise. Main thread.
    IZulChannel *Channel(const QString &lName) const;
    // Switches the channel of that registry name off, ends its worker and forgets it at once,
    // so the next InitTasks makes a new one and two never poll side by side; nothing while it
    // does not exist. Main thread.
    void EndChannel(const QString &lName);
    // The document type the command language's last transaction named; 0 for none.
    int32_t LastDataTCPType() const override { return flastDataTCPType; }
    TZulPrinterLogs &Logs() const { return *fLogs; }
    bool DisablePool() const override { return fDisablePool; }
    void setDisablePool(bool lValue) override { fDisablePool = lValue; }
    int32_t AutoDisconnectTimer() const { return fAutoDisconnectTimer; }
    // Set to kIdleTicks after every device use.
    void setAutoDisconnectTimer(int32_t lValue) override { fAutoDisconnectTimer = lValue; }
    bool NoProbeOnError() const override { return fCONFIG.fNoProbeOnError; }
    bool ShowWarningDuplicateID() const override { return fCONFIG.fShowWarningDuplicateID; }
    void setTickWork(TTickWork lWork) { fTickWork = std::move(lWork); }
    // The forms' timer hooks, as the tick runs them.
    void RunFormTimers() override { runTickWork(fTickWork.RunFormTimers); }
    // The home window's form creator once AfterRunGUI bound it; null before, without a home
    // window, and once the window has gone. Main thread.
    TZulFormCreator *MainForm() const;
    // The full name of the settings file the service reads.
    const QString &ConfigFile() const override { return fConfigFile; }
    // Asks the framework for the orderly close; it follows on the main thread.
    void CloseApplication() override;

    // The loggers (TZulPrinterLogs), as the devices' log events.
    void LogPrinter(const QString &S) override;
    void LowLogPrinter(const QString &S);
    void LowLogTerminal(const QString &S);

private:
    void serveEvents(QEventLoop::ProcessEventsFlags lFlags);
    void readSettings(bool lReinitPrinters, bool lCountRun = true);
    static TZulSettingsFile::TAutoStartRequest autoStartRequest();
    void countStartRun();
    void openDatabase();
    void checkDatabaseFile();
    void prepareJobTables();
    void sayIfTheEndCannotWakeWaits();
    void startBluetoothDiscovery();
    bool rebuildPrinters();
    bool rebuildScanners();
    std::shared_ptr<TZulScanner> makeScanner(const TIniFile &lINI, const QString &lSection);
    std::shared_ptr<TZulFiscalPrinter> makePrinter(const TIniFile &lINI, const QString &lSection);
    bool rebuildTerminals();
    std::shared_ptr<TZulPaymentTerminal> makeTerminal(const TIniFile &lINI, const QString &lSection);
    void logVATIDLineWarning();
    bool rebuildGPrinters();
    std::shared_ptr<TZulGPrinter> makeGPrinter(const TIniFile &lINI, const QString &lSection);
    void applyPingInterval();
    void bringDevicesUp();
    void countDownIdleDisconnect();
    void writeBanner();
    // ---- The home window (uZulPrinterHome.cpp)
    void bindHomeWindow();
    // Runs the home window's script function lName when it defines it (last script first).
    void runHomeHook(const QString &lName, const std::vector<TScriptValue> &lArgs = {});
    // The per-device hook: the open settings file and the section's number.
    void runDeviceHook(const QString &lName, const TIniFile &lINI, const QString &lSection, const QString &lPrefix);
    void showEmulatorTab();
    void runFormTimers();
    void makeChannels();
    void switchChannels();
    TZulChannelHooks channelHooks();
    void runTickWork(const std::function<void()> &lWork);
    void takeFileSwitch();
    void setUpEmulator();
    void freeEmulator();
    TZulCardServices cardServices();
    TZulWebActionTargets webActionTargets();

    TCONFIG fCONFIG;
    std::unique_ptr<TZulPrinterLogs> fLogs;
    std::unique_ptr<TQamDatabase> fDatabase;
    QString fDatabaseProblem;
    TPrinterList fPrinters;
    TTerminalList fTerminals;
    TScannerList fScanners;
    std::unique_ptr<TZulScanRows> fScanRows;  // where the scanners record their scans
    TGPrinterList fGPrinters;
    TTickWork fTickWork;
    TZulCommandRunner fCommandRunner;
    std::unique_ptr<TZulServiceCommandHost> fCommandHost;
    std::unique_ptr<TZulCommandInterpreter> fInterpreter;
    std::unique_ptr<TZulJobIntake> fJobIntake;
    std::unique_ptr<TZulDocumentPool> fDocumentPool;
    std::unique_ptr<TZulChangeMarks> fChangeMarks;  // shared by the pools' polls of one tick
    std::unique_ptr<TZulInstances> fInstances;  // with the database
    std::unique_ptr<TZulCardPayments> fCardPayments;
    std::unique_ptr<TZulTransactionLog> fTransactionLog;  // with the database
    std::unique_ptr<TZulWebActions> fWebActions;
    // One per registry entry, null while missing; main thread; each frees itself when it ends.
    QList<IZulChannel *> fChannels;
    TZulFiscalEmulator *fEmulator = nullptr; // frees itself when it ends; main thread
    QString fConfigFile;
    bool fHomeBound = false;  // main thread
    const QString fRunOwner;
    std::atomic<int32_t> fAutoDisconnectTimer{0};
    int32_t fPumpDepth = 0;  // main thread only
    std::atomic<bool> fDisablePool{false};
    int32_t flastDataTCPType = 0;
    bool fDevicesUp = false;  // main thread only: the start brought the devices up
    TZulFreeMemory fFreeMemory;  // main thread only
    bool fStartRunUncounted = false;  // the start read the settings without counting the run
    // Receives the start's queued bring-up; freeing it drops one still pending.
    std::unique_ptr<QObject> fStartContext = std::make_unique<QObject>();
};
