// TZulSingleRun, the hold on a run that one caller at a time may make (a pool run): a second
// caller is turned away at once, never made to wait.
#pragma once

#include <atomic>

class TZulSingleRun
{
public:
    // Takes the hold when lRunning is false.
    explicit TZulSingleRun(std::atomic<bool> &lRunning) : fRunning(lRunning), fHeld(!lRunning.exchange(true)) {}
    ~TZulSingleRun()
    {
        if (fHeld)
            fRunning = false;
    }
    TZulSingleRun(const TZulSingleRun &) = delete;
    TZulSingleRun &operator=(const TZulSingleRun &) = delete;

    // Whether this caller holds the run; false when another run was in progress.
    bool Held() const { return fHeld; }

private:
    std::atomic<bool> &fRunning;
    bool fHeld;
};
