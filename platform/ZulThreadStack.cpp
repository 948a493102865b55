#include "platform/ZulThreadStack.h"

#include <algorithm>

#include <pthread.h>
#include <sys/resource.h>

namespace {

uintptr_t lookUpStackLimit()
{
    pthread_attr_t attr;
    if (::pthread_getattr_np(::pthread_self(), &attr) != 0)
        return 0;
    void *low = nullptr;
    size_t size = 0;
    const bool known = ::pthread_attr_getstack(&attr, &low, &size) == 0;
    ::pthread_attr_destroy(&attr);
    return known ? uintptr_t(low) : 0;
}

} // namespace

bool ZulGrowMainThreadStack()
{
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_STACK, &limit) != 0)
        return false;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kZulWorkerStackSize)
        return true;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? kZulWorkerStackSize
                                                      : std::min<rlim_t>(kZulWorkerStackSize, limit.rlim_max);
    return ::setrlimit(RLIMIT_STACK, &limit) == 0;
}

uintptr_t ZulThreadStackLimit()
{
    thread_local const uintptr_t limit = lookUpStackLimit();
    return limit;
}
