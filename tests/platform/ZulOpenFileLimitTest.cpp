// The open-file limit raised to the hard limit, on the process's own limits.
#include "platform/ZulOpenFileLimit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

TEST(ZulOpenFileLimit, RaisesTheSoftLimitToTheHardOne)
{
    struct rlimit saved = {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max < 64)
        GTEST_SKIP() << "the hard limit on open files is too low to lower the soft one";
    struct rlimit lowered = saved;
    lowered.rlim_cur = 32;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    EXPECT_EQ(ZulRaiseOpenFileLimit(), uint64_t(saved.rlim_max));
    struct rlimit now = {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(now.rlim_cur, saved.rlim_max);
    EXPECT_EQ(ZulRaiseOpenFileLimit(), uint64_t(saved.rlim_max));
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

} // namespace
