// A path's symbolic links below a folder, found on the file system: a link to a file, a link
// to a folder on the way, and names that do not exist yet; and the write below a folder that
// follows none of them, whatever was judged of the name before.
#include "platform/ZulPathLinks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(PathLinks, ALinkAnywhereBelowTheFolderIsFoundAndMissingNamesAreNone)
{
    QTemporaryDir folder;
    QTemporaryDir outside;
    const QString base = folder.path();
    ASSERT_TRUE(QDir(base).mkpath(QStringLiteral("sub/deeper")));
    QFile plain(base + QStringLiteral("/sub/plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/sub/plain.txt"), base + QStringLiteral("/filelink")));
    ASSERT_TRUE(QFile::link(outside.path(), base + QStringLiteral("/sub/outlink")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/nowhere"), base + QStringLiteral("/dangling")));

    struct Case
    {
        const char *path;
        bool linkFree;
    };
    const Case cases[] = {
        {"/sub/plain.txt", true},       {"/sub/deeper/new.txt", true}, {"/new/newer/x.txt", true},
        {"/filelink", false},           {"/sub/outlink", false},       {"/sub/outlink/x.txt", false},
        {"/sub/outlink/a/b.txt", false}, {"/dangling", false},         {"/sub/plain.txt/x", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZulNoLinkBelow(base, base + QLatin1String(c.path)), c.linkFree) << c.path;
    EXPECT_TRUE(ZulNoLinkBelow(base + QLatin1Char('/'), base + QStringLiteral("/sub/plain.txt")));
    EXPECT_FALSE(ZulNoLinkBelow(base, outside.path() + QStringLiteral("/x.txt")));
}

namespace {

QByteArray contentOf(const QString &lFile)
{
    QFile file(lFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// Every name in the folder, hidden ones and dangling links included.
QStringList namesIn(const QString &lFolder)
{
    return QDir(lFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// The write opens no link on its way, whether the name or a folder on the way is one, a link
// to a file, to a folder outside or to nothing: it is refused, and nothing is written where
// the link leads. A plain file is replaced whole, keeping its permissions, and a new one made.
TEST(PathLinks, TheWriteBelowAFolderFollowsNoLinkAndReplacesAFileWhole)
{
    QTemporaryDir folder;
    QTemporaryDir outside;
    const QString base = folder.path();
    ASSERT_TRUE(QDir(base).mkpath(QStringLiteral("sub")));
    const QString kept = base + QStringLiteral("/config.ini");
    QFile settings(kept);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Settings]\r\n");
    settings.close();
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(kept, base + QStringLiteral("/cfglink")));
    ASSERT_TRUE(QFile::link(outside.path(), base + QStringLiteral("/outlink")));
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/made.txt"), base + QStringLiteral("/dangling")));

    for (const char *refused : {"/cfglink", "/outlink/x.txt", "/dangling", "/sub/missing/x.txt", "/sub", "/../x.txt"}) {
        QString error;
        EXPECT_FALSE(ZulWriteFileBelow(base, base + QLatin1String(refused), "x", error)) << refused;
        EXPECT_FALSE(error.isEmpty()) << refused;
    }
    EXPECT_EQ(contentOf(kept), "[Settings]\r\n");
    EXPECT_EQ(namesIn(outside.path()), QStringList());
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/cfglink")).isSymLink());

    QString error;
    EXPECT_TRUE(ZulWriteFileBelow(base, kept, "[Settings]\r\nFaktura=1\r\n", error)) << qPrintable(error);
    EXPECT_EQ(contentOf(kept), "[Settings]\r\nFaktura=1\r\n");
    EXPECT_EQ(QFileInfo(kept).permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther), 0);
    EXPECT_TRUE(ZulWriteFileBelow(base + QLatin1Char('/'), base + QStringLiteral("/sub/new.txt"), "nowy", error));
    EXPECT_EQ(contentOf(base + QStringLiteral("/sub/new.txt")), "nowy");
    // Nothing is left beside the files written.
    EXPECT_EQ(namesIn(base), (QStringList{"cfglink", "config.ini", "dangling", "outlink", "sub"}));
    EXPECT_EQ(namesIn(base + QStringLiteral("/sub")), QStringList{"new.txt"});
}
