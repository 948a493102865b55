#include "framework/script/ZulScriptBoundary.h"

#include "core/ZulError.h"
#include "framework/script/ZulPascal.h"

bool ZulRunAtScriptBoundary(const std::function<void()> &lWork) noexcept
{
    QString error;
    try {
        lWork();
        return true;
    } catch (const std::exception &e) {
        error = ZulErrorText(e);
    } catch (...) {
        error = QStringLiteral("CodeRunError:\r\nUnknown error");
    }
    try {
        TZulPascal::ShowMessage(TZulPascal::TMessageKind::Error, error);
    } catch (...) {
        // A box that cannot be shown (the program going down) must not end it either.
    }
    return false;
}
