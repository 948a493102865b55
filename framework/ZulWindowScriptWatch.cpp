#include "framework/ZulWindowScriptWatch.h"

#include "framework/ZulLogging.h"
#include "platform/ZulMainThread.h"

#include <QAbstractEventDispatcher>
#include <QLoggingCategory>
#include <QPointer>

#include <chrono>

namespace {

// The watch's state; only the main thread reads or writes it.
struct TWatch
{
    uint64_t loopRuns = 0;  // times the main event loop woke or went to wait
    uint64_t seenRuns = 0;  // loopRuns when the count last started
    int64_t since = 0;      // when the count last started
    bool reported = false;  // the stop of this count logged
    QPointer<QAbstractEventDispatcher> dispatcher; // the loop loopRuns counts
    TZulWindowScriptWatch::TClock clock;
    int32_t limitMs = TZulWindowScriptWatch::WindowScriptTimeLimitMs;
};

TWatch gWatch;
// Scopes open on this thread; only the main thread opens any.
thread_local int tDepth = 0;

int64_t now()
{
    if (gWatch.clock)
        return gWatch.clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Every pass of the main loop, a nested one (a modal box, ProcessMessages) included, wakes its
// dispatcher or sends it to wait; counting those tells whether the loop ran meanwhile.
void countLoopRuns()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || dispatcher == gWatch.dispatcher)
        return;
    const auto ran = [] { ++gWatch.loopRuns; };
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, ran);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, ran);
    gWatch.dispatcher = dispatcher;
}

void restart(int64_t lNow)
{
    gWatch.seenRuns = gWatch.loopRuns;
    gWatch.since = lNow;
    gWatch.reported = false;
}

} // namespace

TZulWindowScriptWatch::TScope::TScope() : fWatching(ZulOnMainThread())
{
    if (!fWatching || tDepth++ > 0)
        return;
    countLoopRuns();
    restart(now());
}

TZulWindowScriptWatch::TScope::~TScope()
{
    if (fWatching)
        --tDepth;
}

bool TZulWindowScriptWatch::Overdue()
{
    if (tDepth == 0)
        return false;
    const int64_t at = now();
    if (gWatch.loopRuns != gWatch.seenRuns) {
        restart(at);
        return false;
    }
    if (at - gWatch.since <= gWatch.limitMs)
        return false;
    if (!gWatch.reported) {
        gWatch.reported = true;
        qCWarning(lcZulFrameworkScript, "A window script was stopped: %s", qUtf8Printable(StopReason()));
    }
    return true;
}

bool TZulWindowScriptWatch::Stopped()
{
    return ZulOnMainThread() && gWatch.reported && gWatch.loopRuns == gWatch.seenRuns;
}

QString TZulWindowScriptWatch::StopReason()
{
    return QStringLiteral("it kept the program's events waiting for more than %1 s").arg(gWatch.limitMs / 1000.0);
}

void TZulWindowScriptWatch::setClock(TClock lClock)
{
    gWatch.clock = std::move(lClock);
}

void TZulWindowScriptWatch::setLimitMs(int32_t lMs)
{
    gWatch.limitMs = lMs;
}

int32_t TZulWindowScriptWatch::LimitMs()
{
    return gWatch.limitMs;
}
