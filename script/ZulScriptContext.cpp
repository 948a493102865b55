#include "script/ZulScriptContext.h"

#include "platform/ZulThreadStack.h"

#include <memory>

TScriptContext::TScriptContext(TScriptLimits limits)
{
    setLimits(limits);
}

TScriptContext::~TScriptContext()
{
    freeStack();
}

void TScriptContext::freeStack()
{
    std::destroy(fStack, fMade);
    std::allocator<TScriptValue>().deallocate(fStack, size_t(fEnd - fStack));
    fStack = fMade = fTop = fEnd = nullptr;
}

void TScriptContext::makeSlots()
{
    std::uninitialized_default_construct(fMade, fTop);
    fMade = fTop;
}

void TScriptContext::setLimits(const TScriptLimits &limits)
{
    // A stack of the same size is kept, with the slots made so far.
    const bool sameStack = fStack && limits.stackSlots == fLimits.stackSlots;
    fLimits = limits;
    if (sameStack)
        return;
    freeStack();
    fStack = std::allocator<TScriptValue>().allocate(size_t(limits.stackSlots));
    fMade = fTop = fStack;
    fEnd = fStack + limits.stackSlots;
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
