#include "script/ZulScriptContext.h"

#include "platform/ZulThreadStack.h"

#include <atomic>
#include <memory>
#include <new>

namespace {

thread_local TScriptContext *tRunning = nullptr;
std::atomic<unsigned> gStops{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "stopAllRuns is called from signal handlers");

} // namespace

TScriptContext::TScriptContext(TScriptLimits limits) : fMemory(new TScriptMemory)
{
    setLimits(limits);
}

TScriptContext::~TScriptContext()
{
    freeStack();
    // The values still alive keep the account until the last of them goes.
    if (--fMemory->refs == 0)
        delete fMemory;
}

TScriptContext *TScriptContext::running()
{
    return tRunning;
}

TScriptContext::TRunScope::TRunScope(TScriptContext &lContext) : fContext(lContext), fOuter(tRunning)
{
    if (fContext.fRuns++ == 0)
        fContext.fRunStops = gStops.load(std::memory_order_relaxed);
    tRunning = &fContext;
}

TScriptContext::TRunScope::~TRunScope()
{
    --fContext.fRuns;
    tRunning = fOuter;
}

void TScriptContext::stopAllRuns() noexcept
{
    gStops.fetch_add(1, std::memory_order_relaxed);
}

unsigned TScriptContext::stopCount() noexcept
{
    return gStops.load(std::memory_order_relaxed);
}

void TScriptContext::setLimits(const TScriptLimits &limits)
{
    // A stack of the same size is kept.
    const bool sameStack = fBase && limits.stackSlots == fLimits.stackSlots;
    fLimits = limits;
    if (sameStack)
        return;
    freeStack();
    fBase = std::allocator<TScriptValue>().allocate(size_t(limits.stackSlots));
    fTop = fMade = fBase;
    fEnd = fBase + limits.stackSlots;
}

void TScriptContext::makeSlots()
{
    for (; fMade < fTop; ++fMade)
        new (fMade) TScriptValue();
}

void TScriptContext::freeStack()
{
    if (!fBase)
        return;
    std::destroy(fBase, fMade);
    std::allocator<TScriptValue>().deallocate(fBase, size_t(fEnd - fBase));
    fBase = fTop = fMade = fEnd = nullptr;
}

void TScriptContext::pollNow()
{
    fCountdown = kPollSteps;
    if (fMemory->held > fLimits.maxMemory)
        throw TScriptAbort{QStringLiteral("Out of memory")};
    const bool stopped = fRuns > 0 && gStops.load(std::memory_order_relaxed) != fRunStops;
    if (stopped || (fStopCheck && fStopCheck()))
        throw TScriptAbort{QStringLiteral("Script stopped")};
}

void TScriptContext::checkStringLength(qsizetype length) const
{
    if (length > fLimits.maxStringLength)
        throw TScriptAbort{QStringLiteral("Out of memory: string too long")};
    if (fMemory->held + length * qsizetype(sizeof(QChar)) > fLimits.maxMemory)
        throw TScriptAbort{QStringLiteral("Out of memory")};
}

void TScriptContext::checkArrayLength(qsizetype length) const
{
    if (length > fLimits.maxArrayLength || length < 0)
        throw TScriptAbort{QStringLiteral("Out of memory: array too long")};
    if (fMemory->held + length * qsizetype(sizeof(TScriptValue)) > fLimits.maxMemory)
        throw TScriptAbort{QStringLiteral("Out of memory")};
}

void TScriptContext::stackExceeded()
{
    throw TScriptAbort{QStringLiteral("Stack overflow")};
}

void TScriptContext::depthExceeded()
{
    throw TScriptAbort{QStringLiteral("Stack overflow")};
}

uintptr_t TScriptContext::stackFloor()
{
    const uintptr_t limit = ZulThreadStackLimit();
    return limit ? limit + kStackReserve : 0;
}
