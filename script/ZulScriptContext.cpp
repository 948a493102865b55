#include "script/ZulScriptContext.h"

#include "platform/ZulThreadStack.h"

#include <memory>
#include <new>

TScriptContext::TScriptContext(TScriptLimits limits)
{
    setLimits(limits);
}

TScriptContext::~TScriptContext()
{
    freeStack();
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
    fCountdown = 4096;
    if (fStopCheck && fStopCheck())
        throw TScriptAbort{QStringLiteral("Script stopped")};
}

void TScriptContext::checkStringLength(qsizetype length) const
{
    if (length > fLimits.maxStringLength)
        throw TScriptAbort{QStringLiteral("Out of memory: string too long")};
}

void TScriptContext::checkArrayLength(qsizetype length) const
{
    if (length > fLimits.maxArrayLength || length < 0)
        throw TScriptAbort{QStringLiteral("Out of memory: array too long")};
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
