#include "platform/ZulFreeMemory.h"

#include <algorithm>
#include <utility>

#include <malloc.h>

TZulFreeMemory::TZulFreeMemory()
    : TZulFreeMemory([] { return std::size_t(::mallinfo2().fordblks); }, [] { ::malloc_trim(0); })
{
}

TZulFreeMemory::TZulFreeMemory(TFreeBytes lFreeBytes, TGiveBack lGiveBack)
    : fFreeBytes(std::move(lFreeBytes)), fGiveBack(std::move(lGiveBack))
{
}

bool TZulFreeMemory::Check()
{
    const std::size_t free = fFreeBytes();
    if (free < fKept + kMinimumBytes) {
        // Blocks taken back into use since: what is free now is the new floor.
        fKept = std::min(fKept, free);
        return false;
    }
    fGiveBack();
    fKept = fFreeBytes();
    return true;
}
