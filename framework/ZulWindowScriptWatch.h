// TZulWindowScriptWatch: how long a script the window system runs (a click, a window's event,
// a menu, a timer ...) has kept the main thread's event loop from running. Past the bound the
// interpreters' stop check answers true and the script ends with a run error; the command
// servers, the timer's work and the windows are then served again. Time the script spends in
// an event loop of its own (a message box, a modal window, a dialog, ProcessMessages, a wait
// that serves events) does not count: each time the loop runs the count starts again.
//
//     TZulWindowScriptWatch::TScope watch; // around a window's script, on the main thread
//     ...                                  // every interpreter's poll asks Overdue()
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class TZulWindowScriptWatch
{
public:
    // Milliseconds of a steady clock.
    using TClock = std::function<int64_t()>;
    // How long a window script may keep the program's events waiting.
    static constexpr int32_t WindowScriptTimeLimitMs = 30000;

    // A window script's run on the calling thread, for the scope. On the main thread the first
    // scope opened starts the count; scopes opened inside it (a script that makes a window
    // fire an event of its own at once) share it. Elsewhere the scope watches nothing.
    class TScope
    {
    public:
        TScope();
        ~TScope();
        TScope(const TScope &) = delete;
        TScope &operator=(const TScope &) = delete;

    private:
        bool fWatching;
    };

    // True while a scope is open on the calling thread and the event loop has not run for
    // the bound: the first time, logged with the reason. False on any other thread.
    static bool Overdue();
    // True once Overdue has answered true and until the event loop runs again: the run that
    // just ended was stopped by the watch.
    static bool Stopped();
    // The reason of a stop, as the error box and the log give it.
    static QString StopReason();

    // The clock (empty: the steady clock) and the bound. Main thread, with no scope open;
    // tests shorten the wait with them.
    static void setClock(TClock lClock);
    static void setLimitMs(int32_t lMs);
    static int32_t LimitMs();
};
