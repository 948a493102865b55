#include "framework/ZulScriptBoundary.h"

#include "core/ZulError.h"
#include "framework/ZulAppContext.h"
#include "framework/ZulWindowScriptWatch.h"

#include <QMutex>

namespace {

QMutex gSinkLock;
TZulScriptMessageSink gSink;

} // namespace

void ZulSetScriptMessageSink(TZulScriptMessageSink lSink)
{
    QMutexLocker lock(&gSinkLock);
    gSink = std::move(lSink);
}

void ZulShowScriptMessage(TZulScriptMessageKind lKind, const QString &lText)
{
    TZulScriptMessageSink sink;
    {
        QMutexLocker lock(&gSinkLock);
        sink = gSink;
    }
    if (sink) {
        sink(lKind, lText);
    } else if (IZulAppContext *app = ZulAppContext()) {
        if (lKind == TZulScriptMessageKind::Plain)
            app->ShowMessage(lText);
        else
            app->ShowMessageError(lText);
    }
}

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
        ZulShowScriptMessage(TZulScriptMessageKind::Error, error);
    } catch (...) {
        // A box that cannot be shown (the program going down) must not end it either.
    }
    return false;
}
