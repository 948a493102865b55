// The allocator's free memory handed back: only once enough has gathered since the last time,
// and with the process's own allocator the resident memory then shrinks.
#include "platform/ZulFreeMemory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t kMB = std::size_t(1) << 20;

TEST(ZulFreeMemory, GivesBackOnlyWhenEnoughMoreIsFreeThanWasKeptLastTime)
{
    std::size_t free = 0;
    int givenBack = 0;
    TZulFreeMemory memory([&free] { return free; },
                          [&] {
                              ++givenBack;
                              free = 1 * kMB;  // what the allocator cannot hand back
                          });
    const struct Step
    {
        std::size_t FreeMB;
        bool GivesBack;
    } steps[] = {
        {3, false}, {4, true},   // four megabytes gathered
        {4, false}, {5, true},   // the megabyte kept last time is not counted again
        {0, false}, {4, true},   // blocks taken back into use lower what was kept
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.FreeMB);
        free = step.FreeMB * kMB;
        EXPECT_EQ(memory.Check(), step.GivesBack);
    }
    EXPECT_EQ(givenBack, 3);
}

std::size_t residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toULongLong() * 4096;
}

TEST(ZulFreeMemory, TheProcessShrinksOnceItsFreedBlocksAreHandedBack)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed memory in its own quarantine";
#endif
    // Small blocks come from the heap; the last one stays in use, so the heap's end cannot
    // simply be cut off when the others are freed.
    std::vector<char *> blocks;
    for (int i = 0; i < 4096; ++i) {
        blocks.push_back(static_cast<char *>(std::malloc(16 * 1024)));
        std::fill_n(blocks.back(), 16 * 1024, char(i));
    }
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i)
        std::free(blocks[i]);
    const std::size_t before = residentBytes();
    TZulFreeMemory memory;
    EXPECT_TRUE(memory.Check());
    EXPECT_LT(residentBytes() + 32 * kMB, before);
    EXPECT_FALSE(memory.Check());
    std::free(blocks.back());
}

} // namespace
