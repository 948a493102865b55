// Work that blocks, done on a thread of its own while the calling thread serves its events as
// they come: the calling thread runs a serving step over and over (one that waits for the next
// event), and the work's end wakes it.
//
//     ZulServeWhile([&] { answer = child.Exchange(...); },
//                   [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); });
#pragma once

#include <functional>

// Runs lWork and returns when it is done. With lServe, lWork runs on a thread of its own while
// the calling thread runs lServe, which serves the thread's events and waits for the next one;
// without it, or on a thread without an event loop, lWork runs on the calling thread. What
// lWork throws reaches the caller. What lServe throws reaches the caller once lWork is done:
// lStop (may be empty) is run first to end the work early.
void ZulServeWhile(const std::function<void()> &lWork, const std::function<void()> &lServe,
                   const std::function<void()> &lStop = {});

// lWork on a thread of its own while the main thread serves its events as they come, when
// called there; elsewhere lWork runs on the calling thread. What lWork throws reaches the
// caller.
void ZulServeMainWhile(const std::function<void()> &lWork);
