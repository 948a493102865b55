#include "platform/ZulOpenFileLimit.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

uint64_t ZulRaiseOpenFileLimit()
{
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur == limit.rlim_max)
        return limit.rlim_cur;
    struct rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) != 0)
        return limit.rlim_cur;
    return raised.rlim_cur;
}

uint64_t ZulOpenFileLimit()
{
    struct rlimit limit = {};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? uint64_t(limit.rlim_cur) : 0;
}

// A copy of a descriptor asked for at the highest place wanted makes the system grow the table
// up to it; both are closed again.
bool ZulReserveDescriptors(uint64_t lCount)
{
    const uint64_t count = std::min(lCount, ZulOpenFileLimit());
    if (count == 0)
        return false;
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe < 0)
        return false;
    const int highest = int(std::min<uint64_t>(count - 1, uint64_t(INT32_MAX)));
    const int copy = highest > probe ? ::fcntl(probe, F_DUPFD_CLOEXEC, highest) : probe;
    if (copy >= 0 && copy != probe)
        ::close(copy);
    ::close(probe);
    return copy >= 0;
}
