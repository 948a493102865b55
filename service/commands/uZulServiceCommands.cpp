// The service's own commands: the greeting, the clock, the pools, the form timers and the
// application's close.
#include "uZulCommandCall.h"

namespace {

bool cmdHello(TZulCommandCall &lCall)
{
    lCall.Ok(lCall.Host.ProgramTitle());
    return false;
}

bool cmdDate(TZulCommandCall &lCall)
{
    lCall.Ok(lCall.Host.LocalNow().toString(QStringLiteral("yyyy-MM-dd")));
    return false;
}

bool cmdTime(TZulCommandCall &lCall)
{
    lCall.Ok(lCall.Host.LocalNow().toString(QStringLiteral("HH:mm:ss")));
    return false;
}

bool cmdDateTime(TZulCommandCall &lCall)
{
    lCall.Ok(lCall.Host.LocalNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return false;
}

// The answer goes out before the application closes.
bool cmdClose(TZulCommandCall &lCall)
{
    lCall.Ok();
    lCall.Host.CloseApplication();
    return false;
}

// The pools run command lines of their own: the turn is let go before they start.
bool cmdRunLoop(TZulCommandCall &lCall)
{
    lCall.Ok();
    lCall.ReleaseTurn();
    lCall.Host.RunLoop();
    return false;
}

bool cmdRunPool(TZulCommandCall &lCall)
{
    lCall.Ok();
    lCall.ReleaseTurn();
    lCall.Host.RunDocumentPool();
    return false;
}

bool cmdRunFiscalPool(TZulCommandCall &lCall)
{
    lCall.Ok();
    lCall.ReleaseTurn();
    lCall.Host.RunFilePool(0);
    return false;
}

bool cmdRunOnTimer(TZulCommandCall &lCall)
{
    lCall.Host.RunFormTimers();
    lCall.Ok();
    return false;
}

constexpr TZulCommandGuard kNone = TZulCommandGuard::None;

const TZulCommandEntry kCommands[] = {
    {"HELLO", kNone, &cmdHello, "the program's name and version", true},
    {"VERSION", kNone, &cmdHello, "the program's name and version", true},
    {"DATE", kNone, &cmdDate, "today's date", true},
    {"TIME", kNone, &cmdTime, "the time of day", true},
    {"DATETIME", kNone, &cmdDateTime, "today's date and the time", true},
    {"CLOSE", TZulCommandGuard::Permission, &cmdClose, "closes the program"},
    {"RUNLOOP", kNone, &cmdRunLoop, "resumes the document pool and polls every channel at once"},
    {"RUNPOOL", kNone, &cmdRunPool, "prints the waiting documents"},
    {"RUNFISCALPOOL", kNone, &cmdRunFiscalPool, "splits the waiting jobs into documents"},
    {"RUNONTIMER", kNone, &cmdRunOnTimer, "runs the windows' timer scripts"},
};

} // namespace

std::span<const TZulCommandEntry> ZulServiceCommands()
{
    return kCommands;
}
