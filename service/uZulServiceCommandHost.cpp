#include "uZulServiceCommandHost.h"

#include "ZulApp.h"
#include "uZulPrinter.h"

#include <QThread>

namespace {

// The ticks the printers stay connected after the last command that may use them.
constexpr int32_t kIdleTicks = 60;

} // namespace

QString TZulServiceCommandHost::ProgramTitle() const
{
    return APP ? APP->INFO.NAME + QStringLiteral(" v") + APP->INFO.VERSION : QString();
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
    TZulFiscalPrinterEntries entries;
    ZulRunOnMainThread([&] {
        const TQamFiscalPrinter::TPrinterList &list = fService.Printers();
        for (int32_t i = 0; i < list.Count(); ++i)
            entries.emplace_back(list.Name(i), list.Item(i));
    });
    return entries;
}

QDateTime TZulServiceCommandHost::LocalNow() const
{
    return QDateTime::currentDateTime();
}

void TZulServiceCommandHost::CommandArrived()
{
    fService.setAutoDisconnectTimer(kIdleTicks);
}

std::chrono::steady_clock::time_point TZulServiceCommandHost::Monotonic() const
{
    return std::chrono::steady_clock::now();
}

void TZulServiceCommandHost::WaitStep()
{
    fService.ProcessMessages();
    QThread::msleep(10);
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
    return APP ? APP->PATH.DATA : QString();
}

void TZulServiceCommandHost::ReloadSettings(bool lReinitPrinters)
{
    fService.ReloadSettings(lReinitPrinters);
}

void TZulServiceCommandHost::CloseApplication()
{
    if (APP)
        APP->Close();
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
