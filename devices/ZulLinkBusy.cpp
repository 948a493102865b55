// TZulLinkBusy: the link held by one thread at a time, the others waiting or passing.
#include "devices/ZulLinkBusy.h"

#include "platform/ZulEndingWait.h"

#include <chrono>

TZulLinkBusy::Hold::Hold(TZulLinkBusy &lBusy, Mode lMode, const std::function<void()> &lPump, Bound lBound)
    : fBusy(lBusy), fTaken(Taken::Yes)
{
    const std::thread::id me = std::this_thread::get_id();
    if (lBusy.fHolder.load() == me) {
        fTaken = Taken::Reentered;
        return;
    }
    if (lMode == Mode::IfFree) {
        if (!lBusy.fMutex.try_lock()) {
            fTaken = Taken::Busy;
            return;
        }
    } else {
        const int64_t deadline = lBound.clock ? lBound.clock->nowMs() + lBound.maxWaitMs : 0;
        const bool locked = ZulTryUntil(
            [&lBusy] { return lBusy.fMutex.try_lock_for(std::chrono::milliseconds(PumpEveryMs)); },
            [&lBound, deadline] { return lBound.clock && lBound.clock->nowMs() >= deadline; }, lPump);
        if (!locked) {
            fTaken = Taken::Busy;
            return;
        }
    }
    lBusy.fHolder.store(me);
}

TZulLinkBusy::Hold::Hold(TZulLinkBusy &lBusy, Mode lMode, const std::function<void()> &lPump)
    : Hold(lBusy, lMode, lPump, Bound())
{
}

TZulLinkBusy::Hold::~Hold()
{
    if (fTaken != Taken::Yes)
        return;
    fBusy.fHolder.store(std::thread::id());
    fBusy.fMutex.unlock();
}
