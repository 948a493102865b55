#include "platform/ZulFreeMemory.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

// The second figure of /proc/self/statm: the resident pages. The file stays open; read again
// from its start it gives the figures of that moment, in one system call.
std::size_t residentBytes()
{
    static const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (statm < 0)
        return 0;
    char text[128];
    const ssize_t got = ::pread(statm, text, sizeof text - 1, 0);
    if (got <= 0)
        return 0;
    text[got] = '\0';
    unsigned long size = 0;
    unsigned long resident = 0;
    if (std::sscanf(text, "%lu %lu", &size, &resident) != 2)
        return 0;
    return std::size_t(resident) * std::size_t(::sysconf(_SC_PAGESIZE));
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
