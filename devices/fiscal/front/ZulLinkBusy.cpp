// TZulLinkBusy: the link held by one thread at a time, the others waiting or passing.
#include "ZulLinkBusy.h"

#include <chrono>

TZulLinkBusy::Hold::Hold(TZulLinkBusy &lBusy, Mode lMode, ZulFiscalPrinterOwner *lOwner)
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
        while (!lBusy.fMutex.try_lock_for(std::chrono::milliseconds(PumpEveryMs)))
            if (lOwner)
                lOwner->ProcessMessages();
    }
    lBusy.fHolder.store(me);
}

TZulLinkBusy::Hold::~Hold()
{
    if (fTaken != Taken::Yes)
        return;
    fBusy.fHolder.store(std::thread::id());
    fBusy.fMutex.unlock();
}
