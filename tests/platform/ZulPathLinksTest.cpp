// A path's symbolic links below a folder, found on the file system: a link to a file, a link
// to a folder on the way, and names that do not exist yet.
#include "platform/ZulPathLinks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
