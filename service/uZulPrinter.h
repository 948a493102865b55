// TQamFiscalPrinter, the service itself: the application object that TZulApp creates and
// drives. It owns the settings, the service database, the logs and the device lists, brings
// the devices up at the fourth application tick and runs the service's periodic work.
#pragma once

#include "ZulBaseApp.h"
#include "uZulPrinterDevices.h"
#include "uZulPrinterSettings.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TZulFiscalPrinter;
class TZulPrinterLogs;
class TQamDatabase;

class TQamFiscalPrinter : public TZulBaseApp
{
public:
    using TPrinterList = TZulDeviceList<TZulFiscalPrinter>;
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
    // Writes the default settings file when there is none (one simulated fiscal printer),
    // reads the settings, applies the switches, opens the database and prepares the job
    // tables (a database whose tables cannot be made is closed, and the service runs
    // without one), applies the "file" switch and starts a Bluetooth discovery. Raises
    // ZulError when the database connection itself cannot be made.
    void Init() override;
    void RunConsole() override {}
    // Restores the home window's size from section "Window".
    void RunGUI(QWidget *lForm) override;
    // Binds the home window's log memos ("mLogs", "mLowLogs", "mEmulator") and writes the
    // start banner.
    void AfterRunGUI() override;
    void AfterShowGUI() override {}
    void BeforeRun() override {}
    // Ends the worker threads, 600 ms for all of them.
    void BeforeEnd() override;
    // Stores the home window's size in section "Window".
    void BeforeClose() override;
    // The application tick; see the .cpp for the schedule.
    void RunTimer(int32_t lTimer) override;
    void InitPascal(TZulPascal *) override {}
    void WebAPIResultParseNode(const QString &, IXMLNode *) override {}

    // ---- Settings ----------------------------------------------------------------------
    // Reads the settings file into CONFIG and restarts the idle countdown; with
    // lReinitPrinters rebuilds every device list and reconfigures the channels, otherwise
    // sets the fiscal printers' ping interval from AutoPing. Runs on the main thread whatever
    // thread calls it. Always true.
    bool ReloadSettings(bool lReinitPrinters);

    // ---- Devices -----------------------------------------------------------------------
    // Rebuilds the fiscal-printer list from the sections "FiscalPrinter1".."FiscalPrinter99"
    // and chooses the current printer (the first "Default", else the first entry). Runs on
    // the main thread whatever thread calls it. False when reading a section raised; the
    // entries added so far stay. A front held by another thread lives on until released.
    bool InitPrinters();
    // Page printers, scanners and payment terminals are not supported by this build: their
    // sections are reported in the main log. True when none is configured, else false.
    bool InitGPrinters();
    bool InitScanners();
    bool InitTerminals();
    // AutoConnect of the current fiscal printer; false without one.
    bool InitPrinter();
    // Disconnects every fiscal printer in list order.
    void DisconnectAll();
    // The lookup of TZulDeviceList::Find.
    std::shared_ptr<TZulFiscalPrinter> FindPrinter(const QString &lName) const;
    // The list name of the current fiscal printer; empty when there is none.
    QString getActualPrinterName() const;
    // Reconfigures the channels from the settings; the channels themselves are not part of
    // this build, so each one switched on is reported in the main log. Always true.
    bool InitTasks();

    // Pumps the application's events on the main thread; does nothing on other threads.
    void ProcessMessages();

    // ---- Properties --------------------------------------------------------------------
    TCONFIG &CONFIG() { return fCONFIG; }
    const TPrinterList &Printers() const { return fPrinters; }
    std::shared_ptr<TZulFiscalPrinter> Printer() const { return fPrinters.Current(); }
    TZulPrinterLogs &Logs() const { return *fLogs; }
    bool DisablePool() const { return fDisablePool; }
    void setDisablePool(bool lValue) { fDisablePool = lValue; }
    int32_t AutoDisconnectTimer() const { return fAutoDisconnectTimer; }
    // Set to 60 after every device use.
    void setAutoDisconnectTimer(int32_t lValue) { fAutoDisconnectTimer = lValue; }
    void setTickWork(TTickWork lWork) { fTickWork = std::move(lWork); }

    // The loggers (TZulPrinterLogs), as the devices' log events.
    void LogPrinter(const QString &S);
    void LowLogPrinter(const QString &S);

private:
    void readSettings(bool lReinitPrinters);
    void writeDefaultSettingsFile() const;
    void openDatabase();
    void prepareJobTables();
    void startBluetoothDiscovery();
    bool rebuildPrinters();
    std::shared_ptr<TZulFiscalPrinter> makePrinter(const TIniFile &lINI, const QString &lSection);
    void logVATIDLineWarning();
    bool reportUnsupported(const QString &lPrefix, const QString &lFamily);
    void applyPingInterval();
    void bringDevicesUp();
    void countDownIdleDisconnect();
    void writeBanner();

    TCONFIG fCONFIG;
    std::unique_ptr<TZulPrinterLogs> fLogs;
    std::unique_ptr<TQamDatabase> fDatabase;
    TPrinterList fPrinters;
    TTickWork fTickWork;
    QString fConfigFile;
    int32_t fAutoDisconnectTimer = 0;
    bool fDisablePool = false;
};
