#include "framework/ZulAppContext.h"

#include <atomic>

namespace {

std::atomic<IZulAppContext *> gContext{nullptr};

} // namespace

IZulAppContext *ZulAppContext()
{
    return gContext.load(std::memory_order_acquire);
}

void ZulSetAppContext(IZulAppContext *lContext)
{
    gContext.store(lContext, std::memory_order_release);
}
