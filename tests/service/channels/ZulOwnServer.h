// What a command server of a test's own takes from the running service beside it: these hooks,
// and the service's job intake as its sink. The test makes the server with a command runner
// of its own in place of the interpreter.
#pragma once

#include "service/channels/uZulChannel.h"
#include "service/queue/uZulJobIntake.h"
#include "service/uZulPrinter.h"
#include "service/uZulPrinterSettings.h"

namespace zultest {

// The service's log, settings, current printer, job database and device wait.
inline TZulChannelHooks ownServerHooks(TQamFiscalPrinter &lService)
{
    TZulChannelHooks hooks;
    hooks.Log = [&lService](const QString &lLine) { lService.LogPrinter(lLine); };
    hooks.Settings = [&lService]() -> TCONFIG & { return lService.CONFIG(); };
    hooks.Printer = [&lService](bool) { return lService.Printer(); };
    hooks.Database = [&lService] { return lService.Database(); };
    hooks.DeviceWaiting = [&lService] { return lService.DeviceWaiting(); };
    return hooks;
}

} // namespace zultest
