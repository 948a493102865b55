// TZulServiceCommandHost, the running service as the command interpreter sees it: the
// program's name, the channels' password, the fiscal printers, the clocks and the wait that
// keeps the main thread's queued calls served, the database, the settings file and the pools.
#pragma once

#include "service/commands/uZulCommandHost.h"

class TQamFiscalPrinter;

class TZulServiceCommandHost final : public IZulCommandHost
{
public:
    explicit TZulServiceCommandHost(TQamFiscalPrinter &lService) : fService(lService) {}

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
    TQamFiscalPrinter &fService;
};
