// The allocator's free memory handed back: only once the program grew since the last time with
// enough held free, and with the process's own allocator the resident memory then shrinks.
#include "platform/ZulFreeMemory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t kMB = std::size_t(1) << 20;

// The allocator goes on counting what it handed back as free: only the program's growth
// since tells that there is something to give again.
TEST(ZulFreeMemory, GivesBackOnlyWhenTheProgramGrewSinceTheLastReturnAndEnoughIsFree)
{
    std::size_t resident = 0;
    std::size_t free = 0;
    int givenBack = 0;
    TZulFreeMemory memory([&resident] { return resident; }, [&free] { return free; },
                          [&] {
                              ++givenBack;
                              resident -= free - 1 * kMB;  // a megabyte of gaps between blocks in use stays
                          });
    const struct Step
    {
        std::size_t ResidentMB;
        std::size_t FreeMB;
        bool GivesBack;
    } steps[] = {
        {50, 3, false},  {50, 20, true},   // too little free, then enough: back to 31 MB
        {33, 20, false}, {40, 20, true},   // the 20 MB still counted free were handed back already
        {19, 2, false},  {24, 2, false},   // the fewest since is the new floor; grown, little free
        {24, 6, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(testing::Message() << step.ResidentMB << " MB resident, " << step.FreeMB << " MB free");
        resident = step.ResidentMB * kMB;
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
    // simply be cut off when the others are freed. A second burst takes the same memory again.
    std::vector<char *> blocks(4096);
    const auto burst = [&blocks](std::size_t lCount) {
        for (std::size_t i = 0; i < lCount; ++i) {
            blocks[i] = static_cast<char *>(std::malloc(16 * 1024));
            std::fill_n(blocks[i], 16 * 1024, char(i));
        }
        for (std::size_t i = 0; i + 1 < blocks.size(); ++i)
            std::free(blocks[i]);
    };
    TZulFreeMemory memory;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        burst(round == 0 ? blocks.size() : blocks.size() - 1);
        const std::size_t before = residentBytes();
        EXPECT_TRUE(memory.Check());
        EXPECT_LT(residentBytes() + 32 * kMB, before);
        EXPECT_FALSE(memory.Check());
    }
    std::free(blocks.back());
}

} // namespace
