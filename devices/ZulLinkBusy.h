// TZulLinkBusy: one exchange at a time on a device driver's link, shared by the fiscal
// printers and the payment terminals.
#pragma once

#include "devices/ZulDriverClock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// One exchange at a time on a driver's link, whichever thread asks. A thread that finds the
// link busy waits, pumping its owner's messages every 100 ms, until the program's end is
// asked for; a keep-alive only looks and goes away. The thread that holds the link cannot take it again: a message pumped during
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
        Busy,      // IfFree found another exchange running, or a Wait gave up
        Reentered, // the calling thread holds the link already
    };
    // How long a Wait may last: without a clock until the link is free, otherwise at most
    // maxWaitMs on that clock.
    struct Bound
    {
        const ZulDriverClock *clock = nullptr;
        int64_t maxWaitMs = 0;
    };

    // Holds the link, when it could be taken, until it goes out of scope.
    class Hold
    {
    public:
        // lPump (may be empty) pumps the owner's messages while a Wait waits.
        Hold(TZulLinkBusy &lBusy, Mode lMode, const std::function<void()> &lPump, Bound lBound);
        // A Wait without a bound.
        Hold(TZulLinkBusy &lBusy, Mode lMode, const std::function<void()> &lPump);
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
