// The open-file limit raised to the hard limit, on the process's own limits.
#include "platform/ZulOpenFileLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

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

// The size of the process's table of descriptors, as the system reports it.
int DescriptorTableSize()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("FDSize:"))
            return line.mid(7).trimmed().toInt();
    }
    return -1;
}

int OpenDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

TEST(ZulOpenFileLimit, ReservesTheDescriptorTableWithoutHoldingDescriptors)
{
    ZulRaiseOpenFileLimit();
    const uint64_t limit = ZulOpenFileLimit();
    const int before = DescriptorTableSize();
    ASSERT_GT(before, 0);
    const uint64_t wanted = uint64_t(before) * 4;
    if (limit < wanted)
        GTEST_SKIP() << "the limit on open files is below " << wanted;
    const int open = OpenDescriptors();

    EXPECT_TRUE(ZulReserveDescriptors(wanted));
    EXPECT_GE(DescriptorTableSize(), int(wanted));
    EXPECT_EQ(OpenDescriptors(), open);
}

} // namespace
