// The files an HTML text may name: local files within the allowed folders, nothing else.
#include "framework/html/ZulHtmlResources.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class HtmlResources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        QDir(fDir.path()).mkpath(QStringLiteral("data/img"));
        QImage(4, 3, QImage::Format_RGB32).save(path("data/img/logo.png"));
        QImage(4, 3, QImage::Format_RGB32).save(path("outside.png"));
        write("data/a.css", "@import url(a.css); p { color: red }");
        QFile::link(path("outside.png"), path("data/img/link.png"));
    }

    QString path(const char *lName) const { return fDir.path() + QLatin1Char('/') + QString::fromLatin1(lName); }
    void write(const char *lName, const QByteArray &lText) const
    {
        QFile file(path(lName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lText);
    }

    QTemporaryDir fDir;
};

} // namespace

TEST_F(HtmlResources, ImagesComeOnlyFromLocalFilesWithinTheAllowedFolders)
{
    TZulHtmlResources resources(path("data"), {path("data")});
    const struct
    {
        QString src;
        bool read;
    } cases[] = {
        {QStringLiteral("img/logo.png"), true},
        {QStringLiteral("./img/../img/logo.png"), true},
        {QUrl::fromLocalFile(path("data/img/logo.png")).toString(), true},
        {QStringLiteral("img/lo%67o.png"), true},
        {QStringLiteral("../outside.png"), false},
        {path("outside.png"), false},
        {QStringLiteral("img/link.png"), false},
        {QStringLiteral("http://127.0.0.1/img/logo.png"), false},
        {QStringLiteral("https://example.com/logo.png"), false},
        {QStringLiteral("data:image/png;base64,iVBORw0KGgo="), false},
        {QStringLiteral("img/missing.png"), false},
        {QStringLiteral("a.css"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.src.toStdString());
        EXPECT_EQ(!resources.Image(c.src).isNull(), c.read);
    }
    // No allowed folder: no file.
    TZulHtmlResources none(path("data"), {});
    EXPECT_TRUE(none.Image(QStringLiteral("img/logo.png")).isNull());
}

TEST_F(HtmlResources, ImagesLargerThanTheBoundsAreNotRead)
{
    QImage(TZulHtmlResources::kMaxImageSide + 1, 1, QImage::Format_Mono).save(path("data/wide.png"));
    TZulHtmlResources resources(path("data"), {path("data")});
    EXPECT_TRUE(resources.Image(QStringLiteral("wide.png")).isNull());
}

// A style sheet that imports itself is read a bounded number of times.
TEST_F(HtmlResources, StyleSheetsAreReadUpToTheirBound)
{
    TZulHtmlResources resources(path("data"), {path("data")});
    QString file;
    EXPECT_TRUE(resources.StyleSheet(QStringLiteral("a.css"), QString(), file).contains(QLatin1String("color: red")));
    EXPECT_EQ(file, QFileInfo(path("data/a.css")).canonicalFilePath());
    for (int i = 1; i < TZulHtmlResources::kMaxStyleSheets; ++i)
        EXPECT_FALSE(resources.StyleSheet(QStringLiteral("a.css"), file, file).isEmpty());
    EXPECT_TRUE(resources.StyleSheet(QStringLiteral("a.css"), QString(), file).isEmpty());
    EXPECT_TRUE(file.isEmpty());
}
