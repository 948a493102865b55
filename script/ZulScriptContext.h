// TScriptContext: the run-time state of one engine: the value stack the routines'
// frames live on, the call depth, the memory its strings and arrays hold, and the host's
// stop check, polled at loop back-edges and calls and sooner after costly steps (the
// bytes a step makes count as steps). Reaching a bound (depth, stack, text size, memory),
// a stop asked by the host or a stop of every run (the program ending) ends the run with
// an error no script handler can catch.
#pragma once

#include "script/ZulScriptValue.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TScriptEngine;
struct TScriptLimits
{
    // Routine calls nested below the outermost frame (the main block, or the routine the
    // host called): a script may recurse 10 000 deep. A plain frame takes about 450 bytes
    // of the thread's stack in a release build and 1.1 KB in a sanitizer build (2.5 KB
    // inside loops and try blocks), so the program gives the threads that run scripts
    // kZulWorkerStackSize, the main thread included. Whatever the bound, a run stops with
    // "Stack overflow" before it uses the last kStackReserve bytes of its thread's stack.
    int maxDepth = 10000;
    int stackSlots = 1 << 16;                   // values on the frame stack
    qsizetype maxStringLength = 64 * 1024 * 1024; // characters in one string
    qsizetype maxArrayLength = 16 * 1024 * 1024;  // items in one array
    // Bytes the strings and arrays made by the engine's runs hold together, whether in
    // variables, arrays or results; past it a run ends with "Out of memory".
    qsizetype maxMemory = qsizetype(512) * 1024 * 1024;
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

class TScriptContext final : public TScriptRunBudget
{
public:
    explicit TScriptContext(TScriptLimits limits = {});
    ~TScriptContext();
    TScriptContext(const TScriptContext &) = delete;
    TScriptContext &operator=(const TScriptContext &) = delete;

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
    // Throws TScriptAbort when a text or array of the size would pass the bounds, the
    // memory bound included.
    void checkStringLength(qsizetype length) const override;
    void checkArrayLength(qsizetype length) const;

    // What this engine's strings and arrays hold.
    TScriptMemory *memory() const override { return fMemory; }
    // lBytes of new string or array memory: they bring the next poll nearer, one step per
    // kBytesPerStep, so the stop check and the memory bound are met in time.
    static constexpr qsizetype kBytesPerStep = 256;
    void chargeWork(qsizetype lBytes) override
    {
        fCountdown -= int(std::min<qsizetype>(lBytes / kBytesPerStep, kPollSteps));
    }
    // A step that makes or copies a large value does it in parts of kPartBytes, polling now
    // between them (the stop check and the memory bound): the time bound then holds whatever
    // one step costs, as fresh memory is slow to fill on a busy machine. lWork(from, to)
    // makes the units [from, to) of lCount, each of lUnitBytes.
    static constexpr qsizetype kPartBytes = qsizetype(4) << 20;
    template <class TWork>
    void inParts(qsizetype lCount, qsizetype lUnitBytes, TWork &&lWork)
    {
        const qsizetype part = std::max<qsizetype>(1, kPartBytes / lUnitBytes);
        for (qsizetype from = 0; from < lCount; from += part) {
            if (from > 0)
                pollNow();
            lWork(from, std::min(lCount, from + part));
        }
    }
    // The context whose script runs on the calling thread now (the innermost), or null.
    static TScriptContext *running() { return static_cast<TScriptContext *>(TScriptRunBudget::running()); }
    // ScriptJoined on this context.
    QString joined(QStringView lHead, QStringView lTail) override;
    // A run of the context on the calling thread, for the scope: the values made meanwhile
    // are counted on it, and the outermost scope is the one stopAllRuns reaches.
    class TRunScope
    {
    public:
        explicit TRunScope(TScriptContext &lContext);
        ~TRunScope();
        TRunScope(const TRunScope &) = delete;
        TRunScope &operator=(const TRunScope &) = delete;

    private:
        TScriptContext &fContext;
        TScriptRunBudget *fOuter;
    };
    // Stops every run in progress on any thread at its next poll ("Script stopped"); runs
    // that start afterwards go on. Safe to call from a signal handler.
    static void stopAllRuns() noexcept;
    // How many times stopAllRuns was called: a caller that notes it before a run knows
    // afterwards whether the program's end stopped it.
    static unsigned stopCount() noexcept;

    // Frame stack: reserve takes n slots above the top (throws at the bound). A slot is made
    // when a run first reaches it, so an engine pays only for the depth its scripts use.
    TScriptValue *top() const { return fTop; }
    TScriptValue *reserve(int n)
    {
        if (fEnd - fTop < n)
            stackExceeded();
        TScriptValue *base = fTop;
        fTop += n;
        if (fTop > fMade)
            makeSlots();
        return base;
    }
    // Clears the slots from base up and makes base the top again.
    void release(TScriptValue *base)
    {
        for (TScriptValue *p = base; p < fTop; ++p)
            *p = TScriptValue();
        fTop = base;
    }

    // Stack left below a run's deepest frame for host functions and the calls they make.
    static constexpr uintptr_t kStackReserve = 512 * 1024;

    void enter()
    {
        if (fDepth == 0)
            fStackFloor = stackFloor();
        if (fDepth > fLimits.maxDepth || uintptr_t(__builtin_frame_address(0)) < fStackFloor)
            depthExceeded();
        ++fDepth;
        poll();
    }
    void leave() { --fDepth; }
    int depth() const { return fDepth; }

    // The engine this context runs for; routine references name it.
    TScriptEngine *engine() const { return fEngine; }
    void setEngine(TScriptEngine *engine) { fEngine = engine; }
    // The engine's FormatSettings variable (a TFormatSettings record), which the number and date
    // routines read; null for none.
    const TScriptValue *formatSettings() const { return fFormatSettings; }
    void setFormatSettings(const TScriptValue *cell) { fFormatSettings = cell; }

private:
    [[noreturn]] static void depthExceeded();
    static uintptr_t stackFloor();
    [[noreturn]] static void stackExceeded();
    void makeSlots();
    void freeStack();

    TScriptLimits fLimits;
    TScriptValue *fBase = nullptr; // the stack's memory; slots made from fBase to fMade
    TScriptValue *fTop = nullptr;
    TScriptValue *fMade = nullptr;
    TScriptValue *fEnd = nullptr;
    int fDepth = 0;
    uintptr_t fStackFloor = 0; // the lowest frame address this thread's stack allows a call
    static constexpr int kPollSteps = 4096;
    int fCountdown = kPollSteps;
    int fRuns = 0;            // run scopes open on this context
    unsigned fRunStops = 0;   // stopCount() when the outermost run began
    TScriptMemory *fMemory;
    std::function<bool()> fStopCheck;
    TScriptEngine *fEngine = nullptr;
    const TScriptValue *fFormatSettings = nullptr;
};

// The engine's steps that make or copy a long text or array, made in parts on lContext
// (TScriptContext::inParts; at once when it is null). The bounds on their sizes are the
// caller's to check first; lTail never lies in lText.
QString ScriptRepeated(TScriptContext *lContext, QChar lChar, qsizetype lCount);
QString ScriptJoined(TScriptContext *lContext, QStringView lHead, QStringView lTail = {});
void ScriptAppend(TScriptContext *lContext, QString &lText, QStringView lTail);
void ScriptResize(TScriptContext *lContext, QString &lText, qsizetype lLength, QChar lFill);
void ScriptResize(TScriptContext *lContext, std::vector<TScriptValue> &lItems, std::size_t lCount,
                  const TScriptValue &lFill);
