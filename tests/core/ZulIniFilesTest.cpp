// The INI store: the written file byte for byte, look-ups without regard to case, typed
// reads, section handling, and that a file the store could not read is never lost.
#include "core/ZulIniFiles.h"

#include "core/ZulError.h"
#include "core/ZulFormatSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

namespace {

QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

std::string u8(const QString &s)
{
    return s.toStdString();
}

// The bytes of a literal, zero bytes included.
template <size_t N>
QByteArray raw(const char (&bytes)[N])
{
    return QByteArray(bytes, N - 1);
}

class IniFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const char *name = "config.ini") const { return dir.filePath(QString::fromLatin1(name)); }

    void put(const QByteArray &bytes, const char *name = "config.ini") const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray bytes(const char *name = "config.ini") const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QStringList entries() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    QTemporaryDir dir;
};

// ---- The written file --------------------------------------------------------

TEST_F(IniFileTest, WritesUtf8WithoutBomAndCrLfAfterEveryLineThroughNoLeftoverFiles)
{
    {
        TIniFile ini(path());
        ini.WriteString("Drukarka", "Port", "COM1");
        ini.WriteInteger("Drukarka", q("Prędkość"), 9600);
        ini.WriteBool("Drukarka", "Aktywna", true);
        ini.WriteFloat("Drukarka", "Stawka", 0.23);
        ini.WriteString("Stopka", "Tekst", q("Dziękujemy\r\nZapraszamy"));
    }
    EXPECT_EQ(bytes(), QByteArray("[Drukarka]\r\n"
                                  "Stawka=0.23\r\n"
                                  "Aktywna=-1\r\n"
                                  "Pr\xC4\x99" "dko\xC5\x9B\xC4\x87=9600\r\n"
                                  "Port=COM1\r\n"
                                  "[Stopka]\r\n"
                                  "Tekst=Dzi\xC4\x99kujemy#13#10Zapraszamy\r\n"));
    EXPECT_EQ(entries(), QStringList{"config.ini"});
}

TEST_F(IniFileTest, ChangingOneValueKeepsEveryOtherLineAsItStood)
{
    put("\xEF\xBB\xBF[Main]\n"
        "; serwis\n"
        "\n"
        "  Port = 9100  \n"
        "no equals sign here\n"
        "Name=old\r"
        "[Other]\r\n"
        "x=1");
    {
        TIniFile ini(path());
        ini.WriteString("MAIN", "name", "new");
    }
    EXPECT_EQ(bytes(), QByteArray("[Main]\r\n"
                                  "; serwis\r\n"
                                  "\r\n"
                                  "  Port = 9100  \r\n"
                                  "no equals sign here\r\n"
                                  "name=new\r\n"
                                  "[Other]\r\n"
                                  "x=1\r\n"));
}

TEST_F(IniFileTest, WritingTheValueAKeyAlreadyHasSavesNothing)
{
    const QByteArray original("[Main]\nKey =  v#13  \n");
    put(original);
    {
        TIniFile ini(path());
        ini.WriteString("main", "KEY", "v\r");
    }
    EXPECT_EQ(bytes(), original);
}

TEST_F(IniFileTest, NewKeyGoesRightAfterTheFirstHeaderAndNewSectionAtTheEnd)
{
    put("[A]\r\nk1=1\r\n[B]\r\nk2=2\r\n[a]\r\nk3=3\r\n");
    TIniFile ini(path());
    ini.setReadOnly(true);
    ini.WriteString("a", "New", "n");
    ini.WriteString("a", "k3", "33");
    ini.WriteString("C", "Key", "c");
    EXPECT_EQ(ini.Text(), (QStringList{"[A]", "New=n", "k1=1", "[B]", "k2=2", "[a]", "k3=33", "[C]", "Key=c"}));
    EXPECT_EQ(bytes(), QByteArray("[A]\r\nk1=1\r\n[B]\r\nk2=2\r\n[a]\r\nk3=3\r\n")) << "read-only store wrote its file";
}

// ---- Round trips and look-ups -----------------------------------------------

TEST_F(IniFileTest, ValuesReadBackAfterSavingAsTheyWereWritten)
{
    struct Case { const char *section; const char *name; const char *value; };
    const Case cases[] = {
        {"Ogólne", "Nazwa", "Zażółć gęślą jaźń"},
        {"Ogólne", "Pusta", ""},
        {"Ogólne", "Wiersze", "pierwszy\r\ndrugi\nczwarty\r"},
        {"Ogólne", "Znaki", "a=b;c#d[e]"},
        {"Druga sekcja", "Klucz", "wartość"},
    };
    {
        TIniFile ini(path());
        for (const Case &c : cases)
            ini.WriteString(q(c.section), q(c.name), q(c.value));
        for (const Case &c : cases)
            EXPECT_EQ(u8(ini.ReadString(q(c.section), q(c.name), "?")), c.value) << "before saving: " << c.name;
    }
    for (const bool fastRead : {true, false}) {
        TIniFile ini(path());
        ini.setFastRead(fastRead);
        for (const Case &c : cases)
            EXPECT_EQ(u8(ini.ReadString(q(c.section), q(c.name), "?")), c.value) << c.name << " fastRead " << fastRead;
    }
}

TEST_F(IniFileTest, LineBreaksAreStoredAsEscapesAndTheEscapesReadAsLineBreaks)
{
    TIniFile ini(path());
    ini.WriteString("S", "Crlf", "a\r\nb");
    ini.WriteString("S", "Literal", "#13x#10");
    EXPECT_EQ(ini.Text(), (QStringList{"[S]", "Literal=#13x#10", "Crlf=a#13#10b"}));
    EXPECT_EQ(u8(ini.ReadString("S", "Crlf", "")), "a\r\nb");
    EXPECT_EQ(u8(ini.ReadString("S", "Literal", "")), "\rx\n");
}

// A name or section that would write a line of its own, a section header, a comment or a
// key of another name is refused; the file keeps its single entry.
TEST_F(IniFileTest, NamesThatWouldReadBackAsOtherEntriesAreRefusedAndNothingChanges)
{
    struct Case
    {
        const char *section;
        const char *name;
    };
    const Case refused[] = {
        {"Settings", "Port\r\n[Evil]\r\nDatabaseURL"},
        {"Settings", "Port\nDatabaseURL"},
        {"Settings\r\nDatabaseURL=x", "Port"},
        {"Settings]\n[Evil", "Port"},
        {"Settings", "[Evil]"},
        {"Settings", " [Evil"},
        {"Settings", "DatabaseURL=x"},
        {"Settings", "#Port"},
        {"Settings", ";Port"},
        {"Settings", "  "},
    };
    put("[Settings]\r\nPort=1\r\n");
    for (const Case &c : refused) {
        EXPECT_FALSE(TIniFile::IsStorable(q(c.section), q(c.name))) << c.section << " / " << c.name;
        TIniFile ini(path());
        EXPECT_THROW(ini.WriteString(q(c.section), q(c.name), "2"), ZulError) << c.section << " / " << c.name;
        ini.setRaiseSaveFail(true);
        ini.SaveFile();
        EXPECT_EQ(bytes(), "[Settings]\r\nPort=1\r\n") << c.section << " / " << c.name;
    }
    for (const Case &kept : {Case{"Settings]", "Port"}, Case{"", "Port"}, Case{"Settings", "Po#rt;[x]"}}) {
        TIniFile ini(path());
        ini.WriteString(q(kept.section), q(kept.name), "a\r\n[Evil]");
        EXPECT_EQ(u8(ini.ReadString(q(kept.section), q(kept.name), "?")), "a\r\n[Evil]") << kept.section;
    }
}

TEST_F(IniFileTest, SectionsAndKeysMatchWithoutRegardToCaseInBothReadModes)
{
    put("before=never\r\n"
        "[Settings]\r\n"
        "Key = v\r\n"
        "Lead= v\r\n"
        "; Hidden=comment\r\n"
        "Dup=first\r\n"
        "Dup=second\r\n"
        "[ Settings ]\r\n"
        "Inner=blanks\r\n"
        "[ŻÓŁW]\r\n"
        "Łapa=4\r\n"
        "[Other]\r\n"
        "[SETTINGS]\r\n"
        "Later=found\r\n");
    struct Case { const char *section; const char *name; const char *expected; };
    const Case cases[] = {
        {"settings", "KEY", "v"},
        {"SETTINGS", " key ", "v"},
        {"Settings", "lead", "v"},
        {"Settings", "dup", "first"},
        {"Settings", "later", "found"},
        {"Settings", "Inner", "-"},
        {" Settings ", "inner", "blanks"},
        {"żółw", "łAPA", "4"},
        {"Settings", "; Hidden", "-"},
        {"", "before", "-"},
        {"Missing", "Key", "-"},
    };
    TIniFile ini(path());
    for (const bool fastRead : {true, false}) {
        ini.setFastRead(fastRead);
        for (const Case &c : cases) {
            EXPECT_EQ(u8(ini.ReadString(q(c.section), q(c.name), "-")), c.expected)
                << c.section << ":" << c.name << " fastRead " << fastRead;
        }
    }
}

TEST_F(IniFileTest, TypedReadsFallBackToTheDefault)
{
    put("[T]\r\n"
        "i=42\r\nneg=-7\r\nhex=$1F\r\nword=abc\r\nempty=\r\nfrac=12.5\r\ncomma=12,5\r\nexp=1e3\r\n"
        "Yes=Yes\r\nTRUE=TRUE\r\nminus1=-1\r\none=1\r\ntwo=2\r\n"
        "tak=tak\r\nzero=0\r\nno=no\r\nzerof=0.0\r\n");
    TIniFile ini(path());
    struct IntCase { const char *name; int32_t expected; };
    for (const IntCase &c : {IntCase{"i", 42}, {"neg", -7}, {"hex", 31}, {"word", 5}, {"empty", 5}, {"missing", 5}})
        EXPECT_EQ(ini.ReadInteger("T", c.name, 5), c.expected) << c.name;

    struct FloatCase { const char *name; double expected; };
    for (const FloatCase &c : {FloatCase{"frac", 12.5}, {"i", 42}, {"exp", 1000}, {"comma", -1}, {"word", -1},
                               {"empty", -1}, {"missing", -1}})
        EXPECT_EQ(ini.ReadFloat("T", c.name, -1), c.expected) << c.name;

    struct BoolCase { const char *name; bool expected; };
    for (const BoolCase &c : {BoolCase{"Yes", true}, {"TRUE", true}, {"minus1", true}, {"one", true}, {"two", true},
                              {"frac", true}, {"tak", false}, {"zero", false}, {"no", false}, {"empty", false},
                              {"word", false}, {"zerof", false}}) {
        EXPECT_EQ(ini.ReadBool("T", c.name, !c.expected), c.expected) << c.name;
    }
    EXPECT_TRUE(ini.ReadBool("T", "missing", true));
    EXPECT_FALSE(ini.ReadBool("T", "missing", false));
}

TEST_F(IniFileTest, FloatsUseTheProcessWideDecimalSeparator)
{
    const TZulFormatSettings saved = ZulFormatSettings();
    TZulFormatSettings comma = saved;
    comma.DecimalSeparator = QLatin1Char(',');
    SetZulFormatSettings(comma);
    {
        TIniFile ini(path());
        ini.WriteFloat("F", "Rate", 1234.5);
        ini.WriteFloat("F", "Big", 1e20);
        EXPECT_EQ(ini.Text(), (QStringList{"[F]", "Big=1e+20", "Rate=1234,5"}));
        EXPECT_EQ(ini.ReadFloat("F", "Rate", 0), 1234.5);
        EXPECT_EQ(ini.ReadFloat("F", "Big", 0), 1e20);
        ini.WriteString("F", "Dot", "1.5");
        EXPECT_EQ(ini.ReadFloat("F", "Dot", -1), -1);
    }
    SetZulFormatSettings(saved);
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadFloat("F", "Rate", -1), -1);
    ini.WriteFloat("F", "Rate", 0.1 + 0.2);
    EXPECT_EQ(u8(ini.ReadString("F", "Rate", "")), "0.3");
}

// ---- Sections --------------------------------------------------------------

TEST_F(IniFileTest, SectionListsFollowTheFileAndItsChanges)
{
    put("top\r\n[A]\r\n k=1 \r\n; note\r\n\r\n[B]\r\n[a]\r\nk2=2\r\n[]\r\n");
    TIniFile ini(path());
    QStringList list{"stale"};
    ini.ReadSections(list);
    EXPECT_EQ(list, (QStringList{"A", "B", "a", ""}));
    EXPECT_EQ(ini.SectionsCount(), 4);
    EXPECT_TRUE(ini.SectionExists("b"));
    EXPECT_FALSE(ini.SectionExists("C"));

    ini.ReadSection("a", list);
    EXPECT_EQ(list, (QStringList{"k=1", "; note", ""}));
    ini.ReadFields("A", list);
    EXPECT_EQ(list, QStringList{"k"});
    ini.ReadSection("missing", list);
    EXPECT_TRUE(list.isEmpty());

    ini.WriteString("C", "x", "1");
    EXPECT_TRUE(ini.SectionExists("c"));

    ini.EraseSection("A");
    EXPECT_EQ(ini.Text(), (QStringList{"top", "[B]", "[]", "[C]", "x=1"}));
    EXPECT_EQ(ini.ReadString("a", "k2", "gone"), "gone");
    ini.ReadSections(list);
    EXPECT_EQ(list, (QStringList{"B", "", "C"}));

    ini.Clear();
    EXPECT_TRUE(ini.Text().isEmpty());
    EXPECT_FALSE(ini.SectionExists("B"));
    EXPECT_EQ(ini.ReadString("C", "x", "gone"), "gone");
}

TEST_F(IniFileTest, ClearingEmptiesTheFileOnSave)
{
    put("[A]\r\nk=1\r\n");
    {
        TIniFile ini(path());
        ini.Clear();
    }
    EXPECT_EQ(bytes(), QByteArray());
}

// ---- Reading the file -------------------------------------------------------

TEST_F(IniFileTest, PlainFilesAreReadWhateverComesBeforeTheirFirstHeader)
{
    struct Case { const char *what; QByteArray content; };
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF[S]\r\nk=v\r\n"},
        {"blanks and tabs", " \t [S]\nk=v\n"},
        {"comment line", "; ustawienia serwisu\r\n[S]\r\nk=v\r\n"},
        {"hash comment", "# zulPrinter\n[S]\nk=v\n"},
        {"empty first line", "\r\n[S]\r\nk=v\r\n"},
        {"Windows-1250 text", "[S]\r\nk=v\r\nz=\xBF\xF3\xB3w\r\n"},
    };
    for (const Case &c : cases) {
        put(c.content);
        TIniFile ini(path());
        EXPECT_EQ(u8(ini.ReadString("s", "K", "?")), "v") << c.what;
        EXPECT_FALSE(ini.IncorectPassword() || ini.Corrupted() || ini.ReadFailed()) << c.what;
    }
    TIniFile ini(path());
    EXPECT_EQ(u8(ini.ReadString("S", "z", "?")), "żółw");
}

TEST_F(IniFileTest, AFileStartingWithACommentKeepsItWhenAValueIsSaved)
{
    put("; ustawienia\r\n\r\n[S]\r\nk=v\r\n");
    {
        TIniFile ini(path());
        ini.WriteString("S", "k", "w");
    }
    EXPECT_EQ(bytes(), QByteArray("; ustawienia\r\n\r\n[S]\r\nk=w\r\n"));
}

TEST_F(IniFileTest, AFileThatCannotBeDecryptedIsNeverWritten)
{
    struct Case { const char *what; QByteArray content; const char *password; };
    const Case cases[] = {
        {"comments only", "; tylko komentarz\r\n", ""},
        {"cipher-like bytes", raw("4\x01\x07\x0e\x00\x02zzzz\r\n[S]\r\nk=v\r\n"), ""},
        {"zero bytes before text", raw("\0\0\0\0\0\0[S]\r\nk=v\r\n"), ""},
    };
    for (const Case &c : cases) {
        put(c.content);
        {
            TIniFile ini(path(), q(c.password), true);
            EXPECT_TRUE(ini.IncorectPassword()) << c.what;
            EXPECT_TRUE(ini.Text().isEmpty()) << c.what;
            ini.WriteString("S", "k", "new");
            ini.setRaiseSaveFail(true);
            EXPECT_NO_THROW(ini.UpdateFile()) << c.what;
            EXPECT_NO_THROW(ini.SaveFile("", "@")) << c.what;
            ini.setEncrypt(true);
            ini.setEncrypt(false);
        }
        EXPECT_EQ(bytes(), c.content) << c.what;
    }
}

TEST_F(IniFileTest, AFileOfZeroBytesOnlyStartsEmptyAndIsReplacedOnceAValueIsWritten)
{
    for (const int size : {1, 5, 64}) {
        put(QByteArray(size, '\0'));
        {
            TIniFile ini(path());
            EXPECT_TRUE(ini.Corrupted()) << size;
            EXPECT_TRUE(ini.Text().isEmpty()) << size;
        }
        EXPECT_EQ(bytes(), QByteArray(size, '\0')) << "unchanged store rewrote the file, size " << size;
        {
            TIniFile ini(path());
            ini.WriteString("S", "k", "v");
        }
        EXPECT_EQ(bytes(), QByteArray("[S]\r\nk=v\r\n")) << size;
    }
}

TEST_F(IniFileTest, AnEmptyFileIsPlainAndEmpty)
{
    put("");
    TIniFile ini(path());
    EXPECT_FALSE(ini.Corrupted() || ini.IncorectPassword() || ini.ReadFailed());
    EXPECT_TRUE(ini.Text().isEmpty());
}

TEST_F(IniFileTest, AFileThatCannotBeOpenedIsNeverWritten)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    {
        TIniFile ini(path("folder.ini"));
        EXPECT_TRUE(ini.ReadFailed());
        ini.WriteString("S", "k", "v");
        ini.setRaiseSaveFail(true);
        EXPECT_NO_THROW(ini.UpdateFile()) << "a write was attempted";
    }
    EXPECT_TRUE(QFileInfo(path("folder.ini")).isDir());
}

TEST_F(IniFileTest, AFileWithoutReadPermissionKeepsItsContents)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not stop root from reading";
    const QByteArray original("[S]\r\nk=v\r\n");
    put(original);
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::WriteOwner));
    {
        TIniFile ini(path());
        EXPECT_TRUE(ini.ReadFailed());
        ini.WriteString("S", "k", "new");
    }
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(bytes(), original);
}

// ---- Saving ----------------------------------------------------------------

TEST_F(IniFileTest, AFailedSaveRaisesOnlyWhenAskedAndIsRetried)
{
    const QString missingFolder = dir.filePath("later/config.ini");
    TIniFile ini(missingFolder);
    ini.WriteString("S", "k", "v");
    EXPECT_NO_THROW(ini.UpdateFile());
    ini.setRaiseSaveFail(true);
    EXPECT_THROW(ini.UpdateFile(), ZulError);
    ASSERT_TRUE(QDir(dir.path()).mkdir("later"));
    EXPECT_NO_THROW(ini.UpdateFile());
    EXPECT_TRUE(QFile::exists(missingFolder));
}

TEST_F(IniFileTest, SaveFileUnderANewNameOrWithTheAtSignWritesAReadOnlyStore)
{
    put("[S]\r\nk=v\r\n");
    {
        TIniFile ini(path());
        ini.setReadOnly(true);
        ini.WriteString("S", "k", "changed");
        ini.SaveFile("", "@");
        EXPECT_TRUE(ini.ReadOnly());
        EXPECT_EQ(ini.FileName(), path());
    }
    EXPECT_EQ(bytes(), QByteArray("[S]\r\nk=changed\r\n"));
    {
        TIniFile ini(path());
        ini.SaveFile(path("copy.ini"));
        ini.WriteString("S", "k", "copy only");
    }
    EXPECT_EQ(bytes(), QByteArray("[S]\r\nk=changed\r\n"));
    EXPECT_EQ(bytes("copy.ini"), QByteArray("[S]\r\nk=copy only\r\n"));
}

TEST_F(IniFileTest, AMissingFileIsMadeOnlyWhenSomethingWasWritten)
{
    {
        TIniFile ini(path());
        EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
    }
    EXPECT_FALSE(QFile::exists(path()));
}

// ---- Encrypted files (need the companion library) ---------------------------

TEST_F(IniFileTest, AnEncryptedFileReadsBackOnlyWithItsPassword)
{
    {
        TIniFile ini(path(), "tajne", true);
        EXPECT_TRUE(ini.Encrypt());
        ini.WriteString("S", "k", q("wartość"));
    }
    const QByteArray encrypted = bytes();
    ASSERT_FALSE(encrypted.isEmpty());
    EXPECT_FALSE(encrypted.contains("[S]"));
    EXPECT_EQ(entries(), QStringList{"config.ini"});
    {
        TIniFile ini(path(), "tajne", true);
        EXPECT_FALSE(ini.IncorectPassword());
        EXPECT_EQ(u8(ini.ReadString("S", "k", "?")), "wartość");
    }
    for (const char *password : {"inne", ""}) {
        {
            TIniFile ini(path(), password, true);
            EXPECT_TRUE(ini.IncorectPassword()) << password;
            EXPECT_EQ(ini.ReadString("S", "k", "?"), "?");
            ini.WriteString("S", "k", "lost?");
            ini.SaveFile("", "@");
            ini.setEncrypt(false);
        }
        EXPECT_EQ(bytes(), encrypted) << "password \"" << password << "\"";
    }
}

TEST_F(IniFileTest, OpeningChangesTheFileFormToTheOneAsked)
{
    const QByteArray plain("[S]\r\nk=v\r\n");
    put(plain);
    {
        TIniFile ini(path(), "tajne", true);
        EXPECT_EQ(ini.ReadString("S", "k", "?"), "v");
    }
    EXPECT_NE(bytes(), plain);
    {
        TIniFile ini(path());
        EXPECT_TRUE(ini.IncorectPassword());
    }
    {
        TIniFile ini(path(), "tajne", false);
        EXPECT_FALSE(ini.Encrypt());
        EXPECT_EQ(bytes(), plain) << "not written in plain text at once";
    }
}

TEST_F(IniFileTest, PlainCopiesOfAnEncryptedStore)
{
    {
        TIniFile ini(path(), "tajne", true);
        ini.WriteString("S", "k", "v");
        ini.SaveFile("", "@");
        EXPECT_TRUE(ini.Encrypt());
        EXPECT_EQ(bytes(), QByteArray("[S]\r\nk=v\r\n"));
        ini.WriteString("S", "k", "w");
    }
    EXPECT_FALSE(bytes().contains("k=w"));
    {
        TIniFile ini(path(), "tajne", true);
        ini.setReadOnly(true);
        ini.setEncrypt(false);
        EXPECT_TRUE(ini.ReadOnly());
        EXPECT_EQ(bytes(), QByteArray("[S]\r\nk=w\r\n"));
    }
}

} // namespace
