// The end's descriptor watched beside the events (a socket notifier) or polled in a pause.
#include "platform/ZulEndingWait.h"

#include "platform/ZulMainThread.h"
#include "platform/ZulProgramEnd.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// A notifier on a copy of the end's descriptor for each wait, nested ones included: the plain
// dispatcher keeps one notifier per descriptor. Its activation is an event, so it wakes the
// wait; it then turns itself off, the descriptor staying readable once the end was asked.
class TEndWatch
{
public:
    TEndWatch()
    {
        const int end = ZulProgramEndDescriptor();
        fDescriptor = end >= 0 ? ::fcntl(end, F_DUPFD_CLOEXEC, 0) : -1;
        if (fDescriptor < 0)
            return;
        fNotifier = std::make_unique<QSocketNotifier>(fDescriptor, QSocketNotifier::Read);
        QSocketNotifier *notifier = fNotifier.get();
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] { notifier->setEnabled(false); });
    }
    ~TEndWatch()
    {
        fNotifier.reset();
        if (fDescriptor >= 0)
            ::close(fDescriptor);
    }
    TEndWatch(const TEndWatch &) = delete;
    TEndWatch &operator=(const TEndWatch &) = delete;

private:
    int fDescriptor = -1;
    std::unique_ptr<QSocketNotifier> fNotifier;
};

bool done(const std::function<bool()> &lDone)
{
    return lDone && lDone();
}

// Pauses lMs milliseconds or until the end is asked for.
void pauseUnlessEnd(int64_t lMs)
{
    pollfd entry = {ZulProgramEndDescriptor(), POLLIN, 0};
    const int ms = static_cast<int>(std::min<int64_t>(lMs, std::numeric_limits<int>::max()));
    // An interrupted pause only makes the step shorter.
    static_cast<void>(::poll(&entry, 1, ms));
}

} // namespace

bool ZulServeEventsUntil(const std::function<bool()> &lDone, int64_t lMaxMs, const std::function<void()> &lServe)
{
    if (lMaxMs <= 0)
        return done(lDone);
    const TEndWatch watch;
    bool outOfTime = false;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [&outOfTime] { outOfTime = true; });
    bound.start(static_cast<int>(std::min<int64_t>(lMaxMs, std::numeric_limits<int>::max())));
    while (!done(lDone) && !outOfTime && !ZulProgramEndAsked()) {
        if (lServe)
            lServe();
        else
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return done(lDone);
}

bool ZulPumpingWait(int64_t lMs, int64_t lStepMs, const std::function<void()> &lPump,
                    const std::function<bool()> &lDone)
{
    for (int64_t left = lMs; left > 0; left -= lStepMs) {
        if (done(lDone))
            return true;
        if (ZulProgramEndAsked())
            return false;
        if (lPump)
            lPump();
        pauseUnlessEnd(lStepMs);
    }
    return done(lDone);
}

void ZulDeviceWait(int64_t lMs, int64_t lStepMs, const std::function<void()> &lPump,
                   const std::function<void()> &lServe)
{
    if ((lServe || !lPump) && ZulOnMainThread())
        static_cast<void>(ZulServeEventsUntil({}, lMs, lServe));
    else
        static_cast<void>(ZulPumpingWait(lMs, lStepMs, lPump));
}

bool ZulTryUntil(const std::function<bool()> &lTry, const std::function<bool()> &lGiveUp,
                 const std::function<void()> &lBetween)
{
    for (;;) {
        if (lTry())
            return true;
        if (ZulProgramEndAsked() || done(lGiveUp))
            return false;
        if (lBetween)
            lBetween();
    }
}
