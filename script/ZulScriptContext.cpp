#include "script/ZulScriptContext.h"

#include "platform/ZulThreadStack.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

namespace {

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

TScriptContext::TRunScope::TRunScope(TScriptContext &lContext)
    : fContext(lContext), fOuter(setRunning(&lContext))
{
    if (fContext.fRuns++ == 0)
        fContext.fRunStops = gStops.load(std::memory_order_relaxed);
}

TScriptContext::TRunScope::~TRunScope()
{
    --fContext.fRuns;
    setRunning(fOuter);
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

// ---- Long values made in parts ------------------------------------------------------------

QString ScriptRepeated(TScriptContext *lContext, QChar lChar, qsizetype lCount)
{
    // Each part is a copy of one part made by Qt, which fills far faster than a loop here.
    const QString part(std::min(lCount, TScriptContext::kPartBytes / qsizetype(sizeof(QChar))), lChar);
    QString text(lCount, Qt::Uninitialized);
    QChar *at = text.data();
    const auto fill = [&](qsizetype lFrom, qsizetype lTo) {
        std::memcpy(static_cast<void *>(at + lFrom), part.constData(), std::size_t(lTo - lFrom) * sizeof(QChar));
    };
    lContext ? lContext->inParts(lCount, qsizetype(sizeof(QChar)), fill) : fill(0, lCount);
    return text;
}

QString TScriptContext::joined(QStringView lHead, QStringView lTail)
{
    return ScriptJoined(this, lHead, lTail);
}

QString ScriptJoined(TScriptContext *lContext, QStringView lHead, QStringView lTail)
{
    QString text;
    text.reserve(lHead.size() + lTail.size());
    ScriptAppend(lContext, text, lHead);
    ScriptAppend(lContext, text, lTail);
    return text;
}

void ScriptAppend(TScriptContext *lContext, QString &lText, QStringView lTail)
{
    if (!lContext || lTail.size() * qsizetype(sizeof(QChar)) <= TScriptContext::kPartBytes) {
        lText.append(lTail);
        return;
    }
    lText.reserve(lText.size() + lTail.size());
    lContext->inParts(lTail.size(), qsizetype(sizeof(QChar)),
                      [&](qsizetype lFrom, qsizetype lTo) { lText.append(lTail.mid(lFrom, lTo - lFrom)); });
}

void ScriptResize(TScriptContext *lContext, QString &lText, qsizetype lLength, QChar lFill)
{
    const qsizetype kept = lText.size();
    if (!lContext || lLength <= kept) {
        lText.resize(lLength, lFill);
        return;
    }
    lText.reserve(lLength);
    lContext->inParts(lLength - kept, qsizetype(sizeof(QChar)),
                      [&](qsizetype, qsizetype lTo) { lText.resize(kept + lTo, lFill); });
}

void ScriptResize(TScriptContext *lContext, std::vector<TScriptValue> &lItems, std::size_t lCount,
                  const TScriptValue &lFill)
{
    const std::size_t kept = lItems.size();
    if (!lContext || lCount <= kept) {
        lItems.resize(lCount, lFill);
        return;
    }
    lItems.reserve(lCount);
    lContext->inParts(qsizetype(lCount - kept), qsizetype(sizeof(TScriptValue)),
                      [&](qsizetype, qsizetype lTo) { lItems.resize(kept + std::size_t(lTo), lFill); });
}
