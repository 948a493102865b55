// What the fiscal printer's commands share: the session's printer and the answers to a
// printer operation's outcome.
#pragma once

#include "service/commands/uZulCommandCall.h"

#include "devices/fiscal/front/ZulFiscalPrinter.h"

// The session's fiscal printer; the command's guard made sure there is one.
inline TZulFiscalPrinter &ZulSessionPrinter(const TZulCommandCall &lCall)
{
    return *lCall.Session.Printer();
}

// Connects the session's fiscal printer (AutoConnect); once it is connected, the documents
// whose close went unanswered on it are settled by its document count
// (IZulCommandHost::PrinterConnected). Every command that connects the printer does it so.
inline bool ZulConnectPrinter(TZulCommandCall &lCall)
{
    TZulFiscalPrinter &printer = ZulSessionPrinter(lCall);
    if (!printer.AutoConnect())
        return false;
    lCall.Host.PrinterConnected(printer);
    return true;
}

// "1" or "0".
inline QString ZulFlagText(bool lValue)
{
    return lValue ? QStringLiteral("1") : QStringLiteral("0");
}

// "+OK" when lDone, else "+ERR#" and the printer's last error.
inline void ZulAnswerDone(TZulCommandCall &lCall, bool lDone)
{
    if (lDone)
        lCall.Ok();
    else
        lCall.ErrorText(ZulSessionPrinter(lCall).LastErrorStr());
}

// "+OK#" and lData when lDone, else "+ERR#" and the printer's last error.
inline void ZulAnswerData(TZulCommandCall &lCall, bool lDone, const QString &lData)
{
    if (lDone)
        lCall.Ok(lData);
    else
        lCall.ErrorText(ZulSessionPrinter(lCall).LastErrorStr());
}
