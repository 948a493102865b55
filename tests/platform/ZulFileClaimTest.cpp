#include "platform/ZulFileClaim.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

namespace {

class ZulFileClaimTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(fTemp.isValid()); }

    QString Make(const QString &lName, const QByteArray &lText = "job")
    {
        const QString path = fTemp.filePath(lName);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lText);
        return path;
    }

    QTemporaryDir fTemp;
};

TEST_F(ZulFileClaimTest, AFileIsClaimedOnceUntilItsClaimEndsAndTheClaimFollowsARename)
{
    const QString job = Make(QStringLiteral("a.xml"));
    std::optional<ZulFileClaim> first(std::in_place, job);
    ASSERT_TRUE(first->Held());
    EXPECT_FALSE(ZulFileClaim(job).Held());

    const QString taken = fTemp.filePath(QStringLiteral("a.pr"));
    ASSERT_TRUE(QFile::rename(job, taken));
    EXPECT_FALSE(ZulFileClaim(taken).Held());

    ZulFileClaim moved(std::move(*first));
    first.reset();
    EXPECT_TRUE(moved.Held());
    EXPECT_FALSE(ZulFileClaim(taken).Held());
    moved = ZulFileClaim(job);  // no such file any more: the claim on a.pr ends
    EXPECT_FALSE(moved.Held());
    EXPECT_TRUE(ZulFileClaim(taken).Held());
}

TEST_F(ZulFileClaimTest, AMissingFileOrANewFileUnderAClaimedNameIsTreatedAsItsOwn)
{
    EXPECT_FALSE(ZulFileClaim(fTemp.filePath(QStringLiteral("none.xml"))).Held());

    const QString job = Make(QStringLiteral("b.xml"));
    const ZulFileClaim old(job);
    ASSERT_TRUE(old.Held());
    ASSERT_TRUE(QFile::remove(job));
    Make(QStringLiteral("b.xml"), "new job");
    EXPECT_TRUE(ZulFileClaim(job).Held());
}

TEST_F(ZulFileClaimTest, AClaimOfAKilledProgramEndsWithIt)
{
    const QString job = Make(QStringLiteral("c.pr"));
    QProcess holder;
    // The shell takes the lock on a descriptor of its own and becomes the sleeper holding it.
    holder.start(QStringLiteral("bash"),
                 {QStringLiteral("-c"), QStringLiteral("exec 9<\"$0\"; flock 9; echo held; exec sleep 60"), job});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_FALSE(ZulFileClaim(job).Held());

    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_TRUE(ZulFileClaim(job).Held());
}

} // namespace
