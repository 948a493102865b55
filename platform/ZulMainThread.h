// The main thread: whether the caller is on it, and running work there while the caller
// waits (the synchronous call a worker makes to reach windows, timers and device lists).
//
//   bool done = false;
//   ZulRunOnMainThread([&] { done = list.Rebuild(); });  // from any thread
#pragma once

#include <functional>

// True on the thread of the Qt application object, the one that runs its event loop.
// Without an application object there is no such thread: false on every thread.
bool ZulOnMainThread();

// True on the main thread of a widget application (QApplication): where windows and dialogs
// may be made. False on every thread of a program without widgets.
bool ZulOnWidgetThread();

// Runs lWork on the main thread and returns when it is done. On the main thread it runs at
// once; on another thread the main thread runs it from its event loop, which must be running,
// while the caller waits. Without an application object there is no loop to hand it to: it runs
// at once on the caller's thread. What lWork throws reaches the caller, on its own thread.
void ZulRunOnMainThread(const std::function<void()> &lWork);

// Runs lWork on the main thread without waiting: at once there (or without an application
// object), otherwise queued to the main thread's event loop. What lWork throws there is the
// loop's to handle, so it must not throw. Frees objects that own timers or sockets of the main
// thread whichever thread lets go of them last.
void ZulPostToMainThread(const std::function<void()> &lWork);
