#include "service/uZulServiceCommandHost.h"

#include "service/commands/uZulServiceAnswers.h"
#include "service/uZulPrinterConfig.h"
#include "platform/ZulEndingWait.h"
#include "platform/ZulMainThread.h"

namespace {

// A device list's entries, copied on the main thread where the list is rebuilt.
template <class T>
TZulDeviceEntries<T> entriesOf(const TZulDeviceList<T> &lList)
{
    TZulDeviceEntries<T> entries;
    ZulRunOnMainThread([&] {
        for (int32_t i = 0; i < lList.Count(); ++i)
            entries.emplace_back(lList.Name(i), lList.Item(i));
    });
    return entries;
}

} // namespace

QString TZulServiceCommandHost::ProgramTitle() const
{
    return ZulProgramTitle();
}

QString TZulServiceCommandHost::CommandPassword() const
{
    return fService.CONFIG().fTCPPassword;
}

// A session that starts without a printer takes up the current one; rebuilding the list for it
// would replace, and reconnect, the printers every other session and the pools are using.
std::shared_ptr<TZulFiscalPrinter> TZulServiceCommandHost::InitialisePrinters()
{
    if (auto current = fService.Printer())
        return current;
    fService.InitPrinters();
    return fService.Printer();
}

TZulFiscalPrinterEntries TZulServiceCommandHost::FiscalPrinters() const
{
    return entriesOf(fService.Printers());
}

TZulDeviceEntries<TZulPaymentTerminal> TZulServiceCommandHost::Terminals() const
{
    return entriesOf(fService.Terminals());
}

std::shared_ptr<TZulPaymentTerminal> TZulServiceCommandHost::CurrentTerminal() const
{
    return fService.Terminal();
}

TZulDeviceEntries<TZulGPrinter> TZulServiceCommandHost::GPrinters() const
{
    return entriesOf(fService.GPrinters());
}

std::shared_ptr<TZulGPrinter> TZulServiceCommandHost::CurrentGPrinter() const
{
    return fService.GPrinter();
}

TZulDeviceEntries<TZulScanner> TZulServiceCommandHost::Scanners() const
{
    return entriesOf(fService.Scanners());
}

std::shared_ptr<TZulScanner> TZulServiceCommandHost::CurrentScanner() const
{
    return fService.Scanner();
}

QDateTime TZulServiceCommandHost::LocalNow() const
{
    return QDateTime::currentDateTime();
}

void TZulServiceCommandHost::CommandArrived()
{
    fService.setAutoDisconnectTimer(IZulQueueContext::kIdleTicks);
}

void TZulServiceCommandHost::PrinterConnected(TZulFiscalPrinter &lPrinter)
{
    fService.SettleUnknown(lPrinter);
}

void TZulServiceCommandHost::LogPrinter(const QString &lLine)
{
    fService.LogPrinter(lLine);
}

std::chrono::steady_clock::time_point TZulServiceCommandHost::Monotonic() const
{
    return std::chrono::steady_clock::now();
}

void TZulServiceCommandHost::WaitStep()
{
    static_cast<void>(ZulPumpingWait(kWaitStepMs, kWaitStepMs, [this] { fService.ProcessMessages(); }));
}

QString TZulServiceCommandHost::DatabaseProblem() const
{
    return fService.DatabaseProblem();
}

TQamDatabase *TZulServiceCommandHost::Database()
{
    return fService.Database();
}

QString TZulServiceCommandHost::SettingsFile() const
{
    return fService.ConfigFile();
}

QString TZulServiceCommandHost::DataFolder() const
{
    return fService.CONFIG().fDataFolder;
}

void TZulServiceCommandHost::ReloadSettings(bool lReinitPrinters)
{
    fService.ReloadSettings(lReinitPrinters);
}

void TZulServiceCommandHost::CloseApplication()
{
    fService.CloseApplication();
}

void TZulServiceCommandHost::RunLoop()
{
    fService.RunLoop();
}

void TZulServiceCommandHost::RunDocumentPool()
{
    fService.RunPool(0, false);
}

void TZulServiceCommandHost::RunFilePool(int32_t lID)
{
    fService.RunFiscalPool(lID);
}

void TZulServiceCommandHost::RunFormTimers()
{
    fService.RunFormTimers();
}

int32_t TZulServiceCommandHost::TakeJobFile(const QString &lFileName, int32_t lSource, QString &lError)
{
    return fService.ParseFile(lFileName, lFileName, false, lSource, lError, 0, QString());
}

TZulCardPayments *TZulServiceCommandHost::CardPayments()
{
    return &fService.CardPayments();
}
