// The IOUtils unit on a temporary folder: whole files written, read, appended, copied, moved
// and deleted; paths taken apart; folders made, listed and removed; failures raised.
#include "script/ZulScriptEngine.h"
#include "tests/script/ZulScriptFolderTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ScriptIOUtils : public ZulScriptFolderTest
{
protected:
    QByteArray bytes(const QString &lName) const
    {
        QFile file(fDir.filePath(lName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

TEST_F(ScriptIOUtils, FilesAreWrittenReadCopiedMovedAndDeleted)
{
    EXPECT_EQ(run(QStringLiteral("TFile.WriteAllText(D + '/a.txt', 'zażółć'); TFile.AppendAllText(D + '/a.txt', '!');"
                                 " TFile.Copy(D + '/a.txt', D + '/b.txt'); TFile.Move(D + '/b.txt', D + '/c.txt');"
                                 " Result := TFile.ReadAllText(D + '/c.txt') + BoolToStr(TFile.Exists(D + '/b.txt'), True);")),
              QStringLiteral("zażółć!False"));
    EXPECT_EQ(bytes(QStringLiteral("a.txt")), QByteArray("za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87!"));
    // A byte-order mark says how a file is read, and is no part of the text.
    QFile bom(fDir.filePath(QStringLiteral("bom.txt")));
    ASSERT_TRUE(bom.open(QIODevice::WriteOnly));
    bom.write(QByteArray("\xff\xfe" "a\0\x7c\x01", 6));
    bom.close();
    EXPECT_EQ(run(QStringLiteral("Result := TFile.ReadAllText(D + '/bom.txt')")), QStringLiteral("aż"));
    EXPECT_EQ(run(QStringLiteral("TFile.Copy(D + '/a.txt', D + '/c.txt', True); TFile.Delete(D + '/a.txt');"
                                 " TFile.Delete(D + '/none.txt');"
                                 " Result := BoolToStr(TFile.Exists(D + '/a.txt'), True) + TFile.ReadAllText(D + '/c.txt')")),
              QStringLiteral("Falsezażółć!"));
}

TEST_F(ScriptIOUtils, FileFailuresRaiseInOutErrors)
{
    const QString none = fDir.filePath(QStringLiteral("none.txt"));
    struct Case
    {
        const char *code;
        QString error;
    } cases[] = {
        {"Result := TFile.ReadAllText(D + '/none.txt')", QStringLiteral("error: EInOutError Cannot open file: ") + none},
        {"TFile.WriteAllText(D + '/x.txt', '1'); TFile.Copy(D + '/x.txt', D + '/x.txt')",
         QStringLiteral("error: EInOutError File already exists: ") + fDir.filePath(QStringLiteral("x.txt"))},
        {"TFile.Move(D + '/none.txt', D + '/y.txt')", QStringLiteral("error: EInOutError File not found: ") + none},
        {"TFile.WriteAllText(D + '/no/such/z.txt', '1')",
         QStringLiteral("error: EInOutError Cannot write file: ") + fDir.filePath(QStringLiteral("no/such/z.txt"))},
        {"try TFile.ReadAllText(D + '/none.txt'); except on E: EInOutError do Result := 'caught'; end;",
         QStringLiteral("caught")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.code)), c.error) << c.code;
}

TEST_F(ScriptIOUtils, PathsAreTakenApartAndPutTogether)
{
    struct Case
    {
        const char *code;
        const char *result;
    } cases[] = {
        {"Result := TPath.Combine('/srv/sklep', 'in/a.txt')", "/srv/sklep/in/a.txt"},
        {"Result := TPath.Combine('/srv/sklep/', '/etc/x')", "/etc/x"},
        {"Result := TPath.GetFileName('/srv/in/paragon.xml')", "paragon.xml"},
        {"Result := TPath.GetFileNameWithoutExtension('/srv/in/paragon.old.xml')", "paragon.old"},
        {"Result := TPath.GetExtension('/srv/in/paragon.xml') + '|' + TPath.GetExtension('/srv/in/README')", ".xml|"},
        {"Result := TPath.GetDirectoryName('/srv/in/paragon.xml') + '|' + TPath.GetDirectoryName('plik')", "/srv/in|"},
        {"Result := TPath.ChangeExtension('/srv/a.xml', 'pr') + '|' + TPath.ChangeExtension('/srv/b', '.out')",
         "/srv/a.pr|/srv/b.out"},
        {"Result := Copy(TPath.GetTempPath, Length(TPath.GetTempPath), 1)", "/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.code)), QString::fromUtf8(c.result)) << c.code;
}

TEST_F(ScriptIOUtils, FoldersAreMadeListedAndRemoved)
{
    const QString code = QStringLiteral(
        "var F: array of string; TDirectory.CreateDirectory(D + '/in/old');"
        " TFile.WriteAllText(D + '/in/b.xml', ''); TFile.WriteAllText(D + '/in/a.xml', '');"
        " TFile.WriteAllText(D + '/in/c.txt', '');"
        " F := TDirectory.GetFiles(D + '/in', '*.xml');"
        " Result := IntToStr(Length(F)) + ' ' + TPath.GetFileName(F[0]) + ' ' + TPath.GetFileName(F[1]);"
        " F := TDirectory.GetDirectories(D + '/in'); Result := Result + ' ' + TPath.GetFileName(F[0]);"
        " try TDirectory.Delete(D + '/in'); except Result := Result + ' kept'; end;"
        " TDirectory.Delete(D + '/in', True);"
        " Result := Result + ' ' + BoolToStr(TDirectory.Exists(D + '/in'), True);");
    EXPECT_EQ(run(code), QStringLiteral("2 a.xml b.xml old kept False"));
    EXPECT_EQ(run(QStringLiteral("TDirectory.GetFiles(D + '/none')")),
              QStringLiteral("error: EInOutError Directory not found: ") + fDir.filePath(QStringLiteral("none")));
}

} // namespace
