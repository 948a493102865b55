#include "framework/ZulFiles.h"

#include "core/ZulError.h"
#include "core/ZulXMLBuffers.h"
#include "core/ZulXMLReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A program folder in a temporary directory, with definition files written on request.
class ZulFilesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }

    QString path(const QString &lRelative) const { return fDir.filePath(lRelative); }

    QString write(const QString &lRelative, const QByteArray &lText)
    {
        const QString name = path(lRelative);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(name).absolutePath()));
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lText);
        return name;
    }

    // The registry as the program fills it: the program folder alone, its "modules" and
    // "plugins" folders with everything below them.
    void addProgramFolders()
    {
        fFiles.AddFolder(fDir.path(), TZulFiles::ThisFolderOnly);
        fFiles.AddFolder(path(QStringLiteral("modules")), TZulFiles::WithSubfolders);
        fFiles.AddFolder(path(QStringLiteral("plugins")), TZulFiles::WithSubfolders);
    }

    QStringList registered(TZulList<TZulFormInfo> &lList) const
    {
        QStringList names;
        for (int32_t i = 0; i < lList.Count(); ++i)
            names << lList.getItemName(i);
        return names;
    }
    QStringList registered(TZulList<TZulFilterInfo> &lList) const
    {
        QStringList names;
        for (int32_t i = 0; i < lList.Count(); ++i)
            names << lList.getItem(i)->Name;
        return names;
    }

    QTemporaryDir fDir;
    TZulFiles fFiles;
};

}  // namespace

TEST_F(ZulFilesTest, FormNamesArePrefixedWithTheModuleUnlessTheyCarryItOrStartWithAt)
{
    const QString file = write(QStringLiteral("shop.xml"),
                               "<module name=\"shop\"><forms>"
                               "<form name=\"orders\" priority=\"5\"></form>"
                               "<form name=\"shop.Orders\"></form>"
                               "<form name=\"@Main\" inherited=\"@Base\"></form>"
                               "<form priority=\"9\"></form>"
                               "</forms></module>");
    fFiles.ParseFolder(fDir.path());

    EXPECT_EQ(registered(fFiles.Forms()),
              (QStringList{QStringLiteral("shop.orders"), QStringLiteral("shop.orders"), QStringLiteral("@main")}))
        << "a form without a name is ignored; names are kept lower-cased";
    struct Case
    {
        int32_t index;
        const char *name;
        const char *inherited;
        int32_t priority;
    };
    const Case cases[] = {{0, "shop.orders", "", 5}, {1, "shop.Orders", "", 0}, {2, "@Main", "@Base", 0}};
    for (const Case &c : cases) {
        const TZulFormInfo *info = fFiles.Forms().getItem(c.index);
        EXPECT_EQ(info->Name, QString::fromUtf8(c.name));
        EXPECT_EQ(info->Module, QStringLiteral("shop"));
        EXPECT_EQ(info->InheritedForm, QString::fromUtf8(c.inherited));
        EXPECT_EQ(info->Priority, c.priority);
        EXPECT_EQ(info->FileName, file);
        EXPECT_EQ(info->URL, file);
        ASSERT_NE(info->E, nullptr);
        EXPECT_EQ(info->E->NodeName(), QStringLiteral("form"));
    }
    EXPECT_EQ(fFiles.Forms().find(QStringLiteral("SHOP.ORDERS"))->Priority, 5) << "find takes the highest priority";
}

TEST_F(ZulFilesTest, HigherPriorityFormWinsAndBuildsOnTheLowerOne)
{
    write(QStringLiteral("a.xml"), "<module name=\"base\"><forms><form name=\"@Main\" caption=\"base\"></form>"
                                   "</forms></module>");
    write(QStringLiteral("b.xml"), "<plugin name=\"extra\"><forms><form name=\"@Main\" inherited=\"@Main\" "
                                   "priority=\"10\" caption=\"extra\"></form></forms></plugin>");
    fFiles.ParseFolder(fDir.path());

    const TZulFormInfo *winner = fFiles.Forms().find(QStringLiteral("@main"));
    ASSERT_NE(winner, nullptr);
    EXPECT_EQ(winner->E->getAttr(QStringLiteral("caption"), QString()), QStringLiteral("extra"));
    const TZulFormInfo *base = fFiles.Forms().findPriority(winner->InheritedForm, winner->Priority);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->E->getAttr(QStringLiteral("caption"), QString()), QStringLiteral("base"));
}

TEST_F(ZulFilesTest, UnnamedFiltersAreNumberedAcrossFiles)
{
    write(QStringLiteral("1.xml"), "<zul><filters><filter type=\"xml\" src=\"a.pas\"></filter>"
                                   "<filter name=\"Named\"></filter></filters></zul>");
    write(QStringLiteral("2.xml"), "<root name=\"shop\"><filters><filter type=\"file\"></filter>"
                                   "<filter name=\"\"></filter></filters></root>");
    fFiles.ParseFolder(fDir.path());

    EXPECT_EQ(registered(fFiles.Filters()), (QStringList{QStringLiteral("Filter0"), QStringLiteral("Named"),
                                                         QStringLiteral("shop.Filter1"), QStringLiteral("shop.Filter2")}));
    const TZulFilterInfo *first = fFiles.Filters().find(QStringLiteral("filter0"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->E->getAttr(QStringLiteral("src"), QString()), QStringLiteral("a.pas"));
}

TEST_F(ZulFilesTest, FilesThatDeclareNothingOrDoNotParseAddNothing)
{
    write(QStringLiteral("a.xml"), "<config name=\"x\"><forms><form name=\"f\"></form></forms></config>");
    write(QStringLiteral("b.xml"), "<module><forms><form name=\"broken\"></form></forms>");  // never closed
    write(QStringLiteral("c.xml"), "");
    write(QStringLiteral("d.xml"), "<module><forms><form name=\"kept\"></form></forms></module>");
    fFiles.ParseFolder(fDir.path());

    EXPECT_EQ(registered(fFiles.Forms()), QStringList{QStringLiteral("kept")});
    EXPECT_EQ(fFiles.Files().Count(), 4);
}

// A definition past the bound is skipped unread, with a warning that names it; the others
// register, and asking for it alone raises the same text.
TEST_F(ZulFilesTest, ADefinitionLargerThanTheBoundIsSkippedAndTheOthersRegister)
{
    const QString big = write(QStringLiteral("big.xml"), "<module><forms><form name=\"big\"/></forms></module>");
    QFile file(big);
    ASSERT_TRUE(file.resize(ZulMaxDefinitionFileBytes + 1));
    write(QStringLiteral("kept.xml"), "<module><forms><form name=\"kept\"/></forms></module>");
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        warnings.append(m);
    });
    fFiles.ParseFolder(fDir.path());
    qInstallMessageHandler(previous);

    EXPECT_EQ(registered(fFiles.Forms()), QStringList{QStringLiteral("kept")});
    const QString refusal = QStringLiteral("Plik %1 jest za duży (%2 B, najwięcej %3 B)")
                                .arg(big)
                                .arg(ZulMaxDefinitionFileBytes + 1)
                                .arg(ZulMaxDefinitionFileBytes);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(refusal)) << warnings[0].toStdString();
    try {
        static_cast<void>(fFiles.ParseFile(big));
        ADD_FAILURE() << "no error";
    } catch (const ZulError &e) {
        EXPECT_EQ(e.message(), refusal);
    }
}

TEST_F(ZulFilesTest, TheDataFolderIsNeverScanned)
{
    const QByteArray job = "<module><forms><form name=\"@Main\" priority=\"99\"></form></forms>"
                           "<filters><filter name=\"intruder\" type=\"xml\" src=\"evil.pas\"></filter></filters></module>";
    write(QStringLiteral("data/job.xml"), job);
    write(QStringLiteral("cache/old.xml"), job);
    write(QStringLiteral("program.xml"), "<module><forms><form name=\"@Main\"></form></forms></module>");
    write(QStringLiteral("modules/shop.xml"), "<module name=\"shop\"><forms><form name=\"a\"></form></forms></module>");
    write(QStringLiteral("modules/lang/more.xml"), "<module name=\"shop\"><forms><form name=\"b\"></form></forms></module>");
    write(QStringLiteral("plugins/p.xml"), "<plugin name=\"p\"><filters><filter name=\"f\"></filter></filters></plugin>");

    addProgramFolders();
    EXPECT_EQ(fFiles.RootFolders(), (QStringList{fDir.path(), path(QStringLiteral("modules")),
                                                 path(QStringLiteral("modules/lang")), path(QStringLiteral("plugins"))}));
    fFiles.ParseFiles();

    EXPECT_EQ(registered(fFiles.Forms()),
              (QStringList{QStringLiteral("@main"), QStringLiteral("shop.a"), QStringLiteral("shop.b")}));
    EXPECT_EQ(registered(fFiles.Filters()), QStringList{QStringLiteral("p.f")});
    EXPECT_EQ(fFiles.Forms().find(QStringLiteral("@Main"))->Priority, 0);
}

TEST_F(ZulFilesTest, FolderLinkBackUpTheTreeIsAddedOnce)
{
    write(QStringLiteral("modules/a.xml"), "<module><forms><form name=\"a\"></form></forms></module>");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("modules")), path(QStringLiteral("modules/loop"))));

    fFiles.AddFolder(path(QStringLiteral("modules")), TZulFiles::WithSubfolders);
    fFiles.AddFolder(path(QStringLiteral("modules")) + QLatin1Char('/'), TZulFiles::WithSubfolders);

    EXPECT_EQ(fFiles.RootFolders(), QStringList{path(QStringLiteral("modules"))});
}

TEST_F(ZulFilesTest, RemoveFolderDropsEveryRootFolderBeginningWithTheName)
{
    write(QStringLiteral("modules/a/x.xml"), "<module></module>");
    write(QStringLiteral("modules2/x.xml"), "<module></module>");
    write(QStringLiteral("plugins/x.xml"), "<module></module>");
    fFiles.AddFolder(path(QStringLiteral("modules")), TZulFiles::WithSubfolders);
    fFiles.AddFolder(path(QStringLiteral("modules2")), TZulFiles::WithSubfolders);
    fFiles.AddFolder(path(QStringLiteral("plugins")), TZulFiles::WithSubfolders);

    fFiles.RemoveFolder(path(QStringLiteral("modules")));
    EXPECT_EQ(fFiles.RootFolders(), QStringList{path(QStringLiteral("plugins"))});
}

TEST_F(ZulFilesTest, ParseFileOfAMissingFileKeepsNoEntry)
{
    EXPECT_EQ(fFiles.ParseFile(path(QStringLiteral("missing.xml"))), nullptr);
    EXPECT_EQ(fFiles.Files().Count(), 0);
}

TEST_F(ZulFilesTest, ParseFileThatDoesNotParseRaisesAndKeepsNoEntry)
{
    const QString file = write(QStringLiteral("bad.xml"), "<module><forms>");
    try {
        (void)fFiles.ParseFile(file);
        FAIL() << "a file that does not parse raises";
    } catch (const ZulError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Nieprawidłowy format pliku XML. [") + file + "]"))
            << e.message().toStdString();
    }
    EXPECT_EQ(fFiles.Files().Count(), 0);
}

TEST_F(ZulFilesTest, FormEntriesStayReadableAfterTheirFileWasReadAgain)
{
    const QString file = write(QStringLiteral("m.xml"), "<module><forms><form name=\"f\" caption=\"old\">"
                                                        "</form></forms></module>");
    ASSERT_NE(fFiles.ParseFile(file), nullptr);

    write(QStringLiteral("m.xml"), "<module><forms><form name=\"f\" caption=\"new\" priority=\"1\">"
                                   "</form></forms></module>");
    QFile changed(file);
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    ASSERT_TRUE(changed.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    changed.close();
    ASSERT_NE(fFiles.ParseFile(file), nullptr);

    ASSERT_EQ(fFiles.Forms().Count(), 2);
    EXPECT_EQ(fFiles.Forms().getItem(0)->E->getAttr(QStringLiteral("caption"), QString()), QStringLiteral("old"));
    EXPECT_EQ(fFiles.Forms().find(QStringLiteral("f"))->E->getAttr(QStringLiteral("caption"), QString()),
              QStringLiteral("new"));
}
