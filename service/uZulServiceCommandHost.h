// TZulServiceCommandHost, the running service as the command interpreter sees it: the
// program's name, the channels' password, the fiscal printers, the clocks and the wait that
// keeps the main thread's queued calls served, the database, the settings file and the pools.
// It sees the service through IZulCommandHostOwner.
#pragma once

#include "service/commands/uZulCommandHost.h"
#include "service/queue/uZulQueueContext.h"
#include "service/uZulPrinterDevices.h"

class TCONFIG;

// The service that owns the command host, as the host sees it: its queue context and beyond
// that the device lists, the settings, the pools and the application's close. The
// application object (uZulPrinter.h) is the one there is.
class IZulCommandHostOwner : public IZulQueueContext
{
public:
    // The settings record; its data folder ends with the separator.
    virtual TCONFIG &CONFIG() = 0;
    // The device lists themselves: main thread only.
    virtual const TZulDeviceList<TZulFiscalPrinter> &Printers() const = 0;
    virtual const TZulDeviceList<TZulPaymentTerminal> &Terminals() const = 0;
    virtual const TZulDeviceList<TZulGPrinter> &GPrinters() const = 0;
    virtual const TZulDeviceList<TZulScanner> &Scanners() const = 0;
    // The current scanner; null when there is none. Any thread.
    virtual std::shared_ptr<TZulScanner> Scanner() const = 0;
    // Pumps the application's events on the main thread; does nothing on other threads.
    virtual void ProcessMessages() = 0;
    // Why the service runs without its job database; empty when it has one.
    virtual QString DatabaseProblem() const = 0;
    // The full name of the settings file the service reads.
    virtual const QString &ConfigFile() const = 0;
    // Reads the settings file again; lReinitPrinters rebuilds the device lists.
    virtual bool ReloadSettings(bool lReinitPrinters) = 0;
    // The document pool and the file pool for the stored job lID (0: every waiting one).
    virtual bool RunPool(int32_t lID, bool lMust) = 0;
    virtual bool RunFiscalPool(int32_t lID) = 0;
    // Settles the documents left Unknown on lPrinter (TZulDocumentPool::SettleUnknown).
    virtual void SettleUnknown(TZulFiscalPrinter &lPrinter) = 0;
    // The forms' timer hooks.
    virtual void RunFormTimers() = 0;
    // Job intake of one job file (TZulJobIntake::ParseFile).
    virtual int32_t ParseFile(const QString &lFileName, const QString &lOrgFileName, bool autoRunPool,
                              int32_t source, QString &Err, int32_t XMLURLSource, const QString &lPrinterName) = 0;
    // The card-payment dialog's bridge.
    virtual TZulCardPayments &CardPayments() const = 0;
    // Asks for the orderly close of the application; it follows on the main thread.
    virtual void CloseApplication() = 0;
};

class TZulServiceCommandHost final : public IZulCommandHost
{
public:
    explicit TZulServiceCommandHost(IZulCommandHostOwner &lService) : fService(lService) {}

    QString ProgramTitle() const override;
    QString CommandPassword() const override;
    std::shared_ptr<TZulFiscalPrinter> InitialisePrinters() override;
    // Read on the main thread, where the list is rebuilt.
    TZulFiscalPrinterEntries FiscalPrinters() const override;
    // The lists are read on the main thread, where they are rebuilt.
    TZulDeviceEntries<TZulPaymentTerminal> Terminals() const override;
    std::shared_ptr<TZulPaymentTerminal> CurrentTerminal() const override;
    TZulDeviceEntries<TZulGPrinter> GPrinters() const override;
    std::shared_ptr<TZulGPrinter> CurrentGPrinter() const override;
    TZulDeviceEntries<TZulScanner> Scanners() const override;
    std::shared_ptr<TZulScanner> CurrentScanner() const override;
    QDateTime LocalNow() const override;
    // Sets the idle count of the automatic disconnection back to its full 60 ticks.
    void CommandArrived() override;
    std::chrono::steady_clock::time_point Monotonic() const override;
    // Serves the main thread's queued calls when on it, then pauses 10 ms.
    void WaitStep() override;
    void PrinterConnected(TZulFiscalPrinter &lPrinter) override;
    void LogPrinter(const QString &lLine) override;

    TQamDatabase *Database() override;
    QString DatabaseProblem() const override;
    QString SettingsFile() const override;
    QString DataFolder() const override;
    void ReloadSettings(bool lReinitPrinters) override;
    void CloseApplication() override;
    void RunLoop() override;
    void RunDocumentPool() override;
    void RunFilePool(int32_t lID) override;
    void RunFormTimers() override;
    int32_t TakeJobFile(const QString &lFileName, int32_t lSource, QString &lError) override;
    TZulCardPayments *CardPayments() override;

private:
    static constexpr int64_t kWaitStepMs = 10;

    IZulCommandHostOwner &fService;
};
