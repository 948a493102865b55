#include "platform/ZulFreeMemory.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <malloc.h>
#include <unistd.h>

namespace {

// The second figure of /proc/self/statm: the resident pages.
std::size_t residentBytes()
{
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long size = 0;
    unsigned long resident = 0;
    const bool read = std::fscanf(statm, "%lu %lu", &size, &resident) == 2;
    std::fclose(statm);
    return read ? std::size_t(resident) * std::size_t(::sysconf(_SC_PAGESIZE)) : 0;
}

} // namespace

TZulFreeMemory::TZulFreeMemory()
    : TZulFreeMemory(&residentBytes, [] { return std::size_t(::mallinfo2().fordblks); }, [] { ::malloc_trim(0); })
{
}

TZulFreeMemory::TZulFreeMemory(TBytes lResidentBytes, TBytes lFreeBytes, TGiveBack lGiveBack)
    : fResidentBytes(std::move(lResidentBytes)), fFreeBytes(std::move(lFreeBytes)), fGiveBack(std::move(lGiveBack))
{
}

bool TZulFreeMemory::Check()
{
    const std::size_t resident = fResidentBytes();
    if (resident < fFloor + kMinimumBytes || fFreeBytes() < kMinimumBytes) {
        fFloor = std::min(fFloor, resident);
        return false;
    }
    fGiveBack();
    fFloor = fResidentBytes();
    return true;
}
