#include "platform/ZulFreeMemory.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

// The second figure of /proc/self/statm: the resident pages. The file stays open and is read
// from its start each time: one call instead of opening, reading and closing it.
std::size_t residentBytes()
{
    static const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    char text[128];
    const ssize_t length = statm < 0 ? -1 : ::pread(statm, text, sizeof text - 1, 0);
    if (length <= 0)
        return 0;
    text[length] = '\0';
    unsigned long pages = 0;
    if (std::sscanf(text, "%*s %lu", &pages) != 1)
        return 0;
    return std::size_t(pages) * std::size_t(::sysconf(_SC_PAGESIZE));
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
