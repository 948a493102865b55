#include "platform/ZulProcessTag.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>


namespace {

TEST(ZulProcessTagTest, ATagTellsWhetherItsRunGoesOn)
{
    const QString own = ZulOwnProcessTag();
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(ZulProcessTagState(own), ZulRunState::Running);

    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(child.waitForStarted(10000));
    const QString childTag = ZulProcessTag(child.processId());
    ASSERT_FALSE(childTag.isEmpty());
    EXPECT_NE(childTag, own);
    EXPECT_EQ(ZulProcessTagState(childTag), ZulRunState::Running);
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(ZulProcessTagState(childTag), ZulRunState::Ended);
    EXPECT_TRUE(ZulProcessTag(child.processId()).isEmpty());
}

TEST(ZulProcessTagTest, AReusedProcessIdOrAnEarlierBootIsAnotherRun)
{
    const QStringList parts = ZulOwnProcessTag().split(QLatin1Char('/'));
    ASSERT_EQ(parts.size(), 4);
    const auto with = [&parts](int lIndex, const QString &lValue) {
        QStringList changed = parts;
        changed[lIndex] = lValue;
        return changed.join(QLatin1Char('/'));
    };
    EXPECT_EQ(ZulProcessTagState(with(3, parts.at(3) + QLatin1Char('1'))), ZulRunState::Ended);
    EXPECT_EQ(ZulProcessTagState(with(1, QStringLiteral("an-earlier-boot"))), ZulRunState::Ended);
    EXPECT_EQ(ZulProcessTagState(with(0, QStringLiteral("till-2"))), ZulRunState::OtherMachine);
    EXPECT_EQ(ZulProcessTagState(QStringLiteral("not a tag")), ZulRunState::Ended);
    EXPECT_EQ(ZulProcessTagState(QString()), ZulRunState::Ended);
}

} // namespace
