// ZulMainThreadTimer: a device's repeating timer (keep-alive, idle drop, idle poll), always on
// the main thread.
#pragma once

#include <functional>
#include <memory>

class QTimer;

// Calls a tick function every interval on the main thread while it is active. Made on another
// thread, the timer is made there through a blocking call (the main thread must be running its
// event loop). Without a Qt application there is no timer. Freeing it, on any thread, waits for
// a running tick and makes sure no later tick comes.
class ZulMainThreadTimer
{
public:
    ZulMainThreadTimer(int lIntervalMs, std::function<void()> lTick, bool lActive = true);
    ~ZulMainThreadTimer();
    ZulMainThreadTimer(const ZulMainThreadTimer &) = delete;
    ZulMainThreadTimer &operator=(const ZulMainThreadTimer &) = delete;

    // Starts or stops the ticks: a timer with nothing to do does not wake the program. Any
    // thread; from another one the change reaches the main thread with its next events.
    void setActive(bool lActive);

private:
    struct Shared;

    std::shared_ptr<Shared> fShared;
    QTimer *fTimer = nullptr;
};
