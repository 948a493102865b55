#include "platform/ZulNamedMutex.h"
#include "platform/ZulRuntimeFolder.h"
#include "tests/ZulTestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList gMessages;

void recordMessage(QtMsgType, const QMessageLogContext &, const QString &lMessage)
{
    gMessages.append(lMessage);
}

// A temporary folder of the test's own as TMPDIR, XDG_RUNTIME_DIR as each case sets it,
// and every Qt message recorded; the environment and the handler are put back after.
class ZulRuntimeFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fTemp.isValid());
        qputenv("TMPDIR", QFile::encodeName(fTemp.path()));
        qunsetenv("XDG_RUNTIME_DIR");
        gMessages.clear();
        fPreviousHandler = qInstallMessageHandler(recordMessage);
    }
    void TearDown() override
    {
        qInstallMessageHandler(fPreviousHandler);
    }

    QString path(const QString &lName) const { return fTemp.path() + QLatin1Char('/') + lName; }
    QString ownFolder() const { return path(QStringLiteral("zulprinter-runtime-") + QString::number(::geteuid())); }
    static mode_t modeOf(const QString &lPath)
    {
        struct stat info = {};
        return ::lstat(QFile::encodeName(lPath).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    static bool ownedByUs(const QString &lPath)
    {
        struct stat info = {};
        return ::lstat(QFile::encodeName(lPath).constData(), &info) == 0 && S_ISDIR(info.st_mode)
               && info.st_uid == ::geteuid();
    }
    static void makeFolder(const QString &lPath, mode_t lMode)
    {
        ASSERT_TRUE(QDir().mkpath(lPath));
        ASSERT_EQ(::chmod(QFile::encodeName(lPath).constData(), lMode), 0);
    }

private:
    ZulSavedEnvironment fEnvironment{"XDG_RUNTIME_DIR", "TMPDIR"};
    QTemporaryDir fTemp;
    QtMessageHandler fPreviousHandler = nullptr;
};

TEST_F(ZulRuntimeFolderTest, WithoutXdgMakesAPrivateFolderOfItsOwnAndQtUsesItQuietly)
{
    const QString folder = ZulUseRuntimeFolder();

    EXPECT_EQ(folder, ownFolder());
    EXPECT_TRUE(ownedByUs(folder));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), folder);
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), folder);
    EXPECT_TRUE(gMessages.isEmpty()) << gMessages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ZulRuntimeFolderTest, APrivateXdgFolderIsUsedAsItIs)
{
    const QString given = path(QStringLiteral("xdg"));
    makeFolder(given, 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(given));

    EXPECT_EQ(ZulUseRuntimeFolder(), given);
    EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), given);
    EXPECT_FALSE(QFile::exists(ownFolder()));
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), given);
    EXPECT_TRUE(gMessages.isEmpty()) << gMessages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ZulRuntimeFolderTest, AMissingXdgFolderIsMadePrivate)
{
    const QString given = path(QStringLiteral("run"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(given));

    EXPECT_EQ(ZulUseRuntimeFolder(), given);
    EXPECT_EQ(modeOf(given), 0700u);
    EXPECT_TRUE(gMessages.isEmpty()) << gMessages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ZulRuntimeFolderTest, AnUnsafeXdgFolderGivesWayToTheOwnFolderAndIsLeftAlone)
{
    struct Case
    {
        const char *what;
        void (*make)(const QString &xdg, const QString &temp);
    };
    const Case cases[] = {
        {"a folder others may read",
         [](const QString &xdg, const QString &) {
             QDir().mkpath(xdg);
             ::chmod(QFile::encodeName(xdg).constData(), 0755);
         }},
        {"a link to a private folder",
         [](const QString &xdg, const QString &temp) {
             const QString target = temp + QStringLiteral("/target");
             QDir().mkpath(target);
             ::chmod(QFile::encodeName(target).constData(), 0700);
             QFile::link(target, xdg);
         }},
        {"a file", [](const QString &xdg, const QString &) { QFile(xdg).open(QIODevice::WriteOnly); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString xdg = path(QStringLiteral("xdg-") + QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('-')));
        c.make(xdg, path(QString()));
        const mode_t before = modeOf(xdg);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(xdg));

        EXPECT_EQ(ZulUseRuntimeFolder(), ownFolder());
        EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), ownFolder());
        EXPECT_EQ(modeOf(xdg), before);
        EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), ownFolder());
    }
    EXPECT_TRUE(gMessages.isEmpty()) << gMessages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ZulRuntimeFolderTest, AnOwnFolderOthersMayReadIsMadePrivate)
{
    makeFolder(ownFolder(), 0755);

    EXPECT_EQ(ZulUseRuntimeFolder(), ownFolder());
    EXPECT_EQ(modeOf(ownFolder()), 0700u);
}

TEST_F(ZulRuntimeFolderTest, AnOwnFolderNameTakenByALinkIsRefused)
{
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    makeFolder(elsewhere, 0755);
    ASSERT_TRUE(QFile::link(elsewhere, ownFolder()));

    EXPECT_TRUE(ZulUseRuntimeFolder().isEmpty());
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"));
    EXPECT_EQ(modeOf(elsewhere), 0755u);
    const ZulNamedMutex mutex(QStringLiteral("runtime test"));
    EXPECT_EQ(mutex.state(), ZulNamedMutex::State::Unavailable);
    EXPECT_TRUE(gMessages.isEmpty()) << gMessages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ZulRuntimeFolderTest, TheSingleInstanceLockLiesInTheChosenFolder)
{
    const ZulNamedMutex first(QStringLiteral("runtime test"));
    const ZulNamedMutex second(QStringLiteral("runtime test"));

    EXPECT_EQ(first.state(), ZulNamedMutex::State::Held);
    EXPECT_EQ(second.state(), ZulNamedMutex::State::HeldElsewhere);
    EXPECT_EQ(QFileInfo(first.FileName()).path(), ownFolder());
    EXPECT_TRUE(gMessages.isEmpty()) << gMessages.join(QLatin1Char('\n')).toStdString();
}

} // namespace
