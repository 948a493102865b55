// The fiscal printer's commands.
#include "uZulCommandCall.h"

#include "ZulFiscalPrinter.h"

namespace {

QString flag(bool lValue)
{
    return lValue ? QStringLiteral("1") : QStringLiteral("0");
}

bool cmdConnected(TZulCommandCall &lCall)
{
    lCall.Ok(flag(lCall.Session.Printer()->Connected()));
    return false;
}

bool cmdInTransaction(TZulCommandCall &lCall)
{
    lCall.Ok(flag(lCall.Session.Printer()->InTransaction()));
    return false;
}

const TZulCommandEntry kCommands[] = {
    {"CONNECTED", TZulCommandGuard::PermissionAndPrinter, &cmdConnected,
     "1 when the fiscal printer is connected, else 0"},
    {"INTRANSACTION", TZulCommandGuard::ConnectedPrinter, &cmdInTransaction,
     "1 when the fiscal printer has a document open, else 0"},
};

} // namespace

std::span<const TZulCommandEntry> ZulPrinterCommands()
{
    return kCommands;
}
