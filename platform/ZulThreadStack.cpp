#include "platform/ZulThreadStack.h"

#include <pthread.h>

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

uintptr_t ZulThreadStackLimit()
{
    thread_local const uintptr_t limit = lookUpStackLimit();
    return limit;
}
