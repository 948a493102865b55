// The end flag and a pipe that turns readable with it, both made before main() runs, so that
// a signal handler only stores and writes.
#include "platform/ZulProgramEnd.h"

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct TProgramEnd
{
    TProgramEnd()
    {
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == -1)
            fds[0] = fds[1] = -1;
    }
    int fds[2] = {-1, -1};
    std::atomic<bool> asked{false};
};

static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set in a signal handler");

TProgramEnd gEnd;

} // namespace

void ZulAskProgramEnd()
{
    if (gEnd.asked.exchange(true))
        return;
    // One byte stays in the empty pipe until it is forgotten: every poll sees it.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gEnd.fds[1], &byte, 1);
}

bool ZulProgramEndAsked()
{
    return gEnd.asked.load();
}

int ZulProgramEndDescriptor()
{
    return gEnd.fds[0];
}

void ZulForgetProgramEnd()
{
    char scratch[16];
    while (::read(gEnd.fds[0], scratch, sizeof scratch) > 0) {
    }
    gEnd.asked.store(false);
}
