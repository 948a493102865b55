#include "script/ZulScriptContext.h"

#include "platform/ZulThreadStack.h"

TScriptContext::TScriptContext(TScriptLimits limits)
{
    setLimits(limits);
}

void TScriptContext::setLimits(const TScriptLimits &limits)
{
    // A stack of the same size is kept: making one costs as many values as it holds.
    const bool sameStack = fStack && limits.stackSlots == fLimits.stackSlots;
    fLimits = limits;
    if (sameStack)
        return;
    fStack = std::make_unique<TScriptValue[]>(size_t(limits.stackSlots));
    fTop = fStack.get();
    fEnd = fTop + limits.stackSlots;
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
