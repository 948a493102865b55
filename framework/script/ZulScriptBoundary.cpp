#include "framework/script/ZulScriptBoundary.h"

#include "core/ZulError.h"
#include "framework/script/ZulPascal.h"
#include "framework/script/ZulWindowScriptWatch.h"

bool ZulRunAtScriptBoundary(const std::function<void()> &lWork) noexcept
{
    QString error;
    try {
        const TZulWindowScriptWatch::TScope watch;
        lWork();
        return true;
    } catch (const std::exception &e) {
        error = ZulErrorText(e);
    } catch (...) {
        error = QStringLiteral("CodeRunError:\r\nUnknown error");
    }
    try {
        if (TZulWindowScriptWatch::Stopped())
            error += QStringLiteral("\r\nStopped: ") + TZulWindowScriptWatch::StopReason();
        TZulPascal::ShowMessage(TZulPascal::TMessageKind::Error, error);
    } catch (...) {
        // A box that cannot be shown (the program going down) must not end it either.
    }
    return false;
}
