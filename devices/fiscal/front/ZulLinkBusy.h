// TZulLinkBusy: one exchange at a time on a fiscal driver's link.
#pragma once

#include "ZulFiscalPrinterBase.h"

#include <atomic>
#include <mutex>
#include <thread>

// One exchange at a time on a driver's link, whichever thread asks. A thread that finds the
// link busy waits, letting the owner pump its messages every 100 ms; a keep-alive only looks
// and goes away. The thread that holds the link cannot take it again: a message pumped during
// its own wait must not start a second exchange inside the first.
class TZulLinkBusy
{
public:
    enum class Mode
    {
        Wait,   // wait for the running exchange to end
        IfFree, // take the link only when nobody holds it
    };
    enum class Taken
    {
        Yes,
        Busy,      // IfFree found another exchange running
        Reentered, // the calling thread holds the link already
    };

    // Holds the link, when it could be taken, until it goes out of scope.
    class Hold
    {
    public:
        // lOwner (may be null) pumps its messages while a Wait waits.
        Hold(TZulLinkBusy &lBusy, Mode lMode, ZulFiscalPrinterOwner *lOwner);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

        Taken taken() const { return fTaken; }

    private:
        TZulLinkBusy &fBusy;
        Taken fTaken;
    };

private:
    static constexpr int PumpEveryMs = 100;

    std::timed_mutex fMutex;
    std::atomic<std::thread::id> fHolder{};
};
