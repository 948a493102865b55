// The waits that serve events while a device or a dialog takes its time. Each ends by itself
// once the program's end is asked for, before or during the wait: the end's descriptor wakes
// it, so no loop has to remember to look.
#pragma once

#include <cstdint>
#include <functional>

// Serves the calling thread's events as they come, waiting for the next one when none is
// pending, until lDone() answers true (an empty lDone never does), lMaxMs milliseconds have
// passed (none served for 0 or less) or the program's end is asked for. True when lDone
// ended it. lServe, when given, is the step that serves the events and waits for the next
// one (the owner's own, which may note that a device waits meanwhile).
// For a thread that runs an event loop (the main thread).
bool ZulServeEventsUntil(const std::function<bool()> &lDone, int64_t lMaxMs,
                         const std::function<void()> &lServe = {});

// Waits lMs milliseconds in whole steps of lStepMs (250 in steps of 100 waits 300): lPump (may
// be empty) at the start of each step, the rest of the step paused on the end's descriptor.
// Over before a step once lDone() answers true (an empty lDone never does) or the program's
// end is asked for. True when lDone ended it. For any thread.
bool ZulPumpingWait(int64_t lMs, int64_t lStepMs, const std::function<void()> &lPump,
                    const std::function<bool()> &lDone = {});

// A device front's wait of lMs. On the main thread ZulServeEventsUntil through lServe, the
// owner's own serving step, when given; there without lServe or lPump (the owner's pump that
// does not wait) the thread's events are served the same way. Otherwise a ZulPumpingWait in
// steps of lStepMs with lPump.
void ZulDeviceWait(int64_t lMs, int64_t lStepMs, const std::function<void()> &lPump,
                   const std::function<void()> &lServe = {});

// Runs lTry until it answers true, lGiveUp() answers true (an empty lGiveUp never does) or the
// program's end is asked for, with lBetween (may be empty) after each miss. lTry waits a short
// while itself (a lock's timed try, a condition's timed wait), so the end is seen within one
// try; the first try is made even after the end was asked. True when lTry ended it. For any
// thread.
bool ZulTryUntil(const std::function<bool()> &lTry, const std::function<bool()> &lGiveUp,
                 const std::function<void()> &lBetween = {});
