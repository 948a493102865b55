// The service's emulator host: made at the first fiscal-printer rebuild, set from the settings
// at every rebuild, and freed with the service when it has not ended before.
#include "emulators/ZulFiscalEmulator.h"
#include "service/uZulPrinter.h"
#include "service/uZulPrinterLogs.h"

#include <utility>

// A disabled host stays and idles; it ends only when the service stops.
void TQamFiscalPrinter::setUpEmulator()
{
    if (!fEmulator) {
        TZulEmulatorHooks hooks;
        hooks.LogEmulator = [this](const QStringList &lLines) { fLogs->LogEmulatorLines(lLines); };
        hooks.LowLog = [this](const QString &S) { LowLogPrinter(S); };
        hooks.MainLog = [this](const QString &S) { LogPrinter(S); };
        fEmulator = new TZulFiscalEmulator(this, std::move(hooks));
        fEmulator->setOnFinish([this](TZulThread *lSender) { MonitorFinished(lSender); });
    }
    fEmulator->setPort(uint16_t(fCONFIG.fEmulatorPort));
    fEmulator->setProtocol(fCONFIG.fEmulatorProtocol);
    fEmulator->setConfigFile(fConfigFile);
    fEmulator->setEnabled(fCONFIG.fEmulator);
}

// The host writes its emulator's state as it goes; it calls into this object, so it goes first.
void TQamFiscalPrinter::freeEmulator()
{
    if (!fEmulator)
        return;
    fEmulator->setOnFinish({});
    delete std::exchange(fEmulator, nullptr);
}
