// TScriptContext: the run-time state of one engine: the value stack the routines'
// frames live on, the call depth, and the host's stop check, polled at loop
// back-edges and calls. Reaching a bound (depth, stack, text size) or a stop asked
// by the host ends the run with an error no script handler can catch.
#pragma once

#include "script/ZulScriptValue.h"

#include <functional>
#include <memory>

class TScriptEngine;
struct TScriptLimits
{
    int maxDepth = 1000;                        // nested routine calls
    int stackSlots = 1 << 16;                   // values on the frame stack
    qsizetype maxStringLength = 64 * 1024 * 1024; // characters in one string
    qsizetype maxArrayLength = 16 * 1024 * 1024;  // items in one array
};

// A run ended by a bound or by the host's stop check.
struct TScriptAbort
{
    QString message;
    int line = 0;
    int column = 0;
    int unit = -1;
    bool positioned = false;
};

class TScriptContext
{
public:
    explicit TScriptContext(TScriptLimits limits = {});

    const TScriptLimits &limits() const { return fLimits; }
    void setLimits(const TScriptLimits &limits);
    // Polled every few thousand back-edges and calls; answering true stops the run.
    void setStopCheck(std::function<bool()> check) { fStopCheck = std::move(check); }

    void poll()
    {
        if (--fCountdown <= 0)
            pollNow();
    }
    void pollNow();
    // Throws TScriptAbort when a text or array of the size would pass the bounds.
    void checkStringLength(qsizetype length) const;
    void checkArrayLength(qsizetype length) const;

    // Frame stack: reserve takes n slots above the top (throws at the bound).
    TScriptValue *top() const { return fTop; }
    TScriptValue *reserve(int n)
    {
        if (fEnd - fTop < n)
            stackExceeded();
        TScriptValue *base = fTop;
        fTop += n;
        return base;
    }
    // Clears the slots from base up and makes base the top again.
    void release(TScriptValue *base)
    {
        for (TScriptValue *p = base; p < fTop; ++p)
            *p = TScriptValue();
        fTop = base;
    }

    void enter()
    {
        if (fDepth >= fLimits.maxDepth)
            depthExceeded();
        ++fDepth;
        poll();
    }
    void leave() { --fDepth; }
    int depth() const { return fDepth; }

    // The engine this context runs for; routine references name it.
    TScriptEngine *engine() const { return fEngine; }
    void setEngine(TScriptEngine *engine) { fEngine = engine; }

private:
    [[noreturn]] static void depthExceeded();
    [[noreturn]] static void stackExceeded();

    TScriptLimits fLimits;
    std::unique_ptr<TScriptValue[]> fStack;
    TScriptValue *fTop = nullptr;
    TScriptValue *fEnd = nullptr;
    int fDepth = 0;
    int fCountdown = 4096;
    std::function<bool()> fStopCheck;
    TScriptEngine *fEngine = nullptr;
};
