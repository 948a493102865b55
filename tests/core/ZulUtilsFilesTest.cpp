// Paths, files and code pages of TZulUtils: path and address pieces, file and folder
// operations, ZIP archives (hostile ones crafted here with minizip), code-page
// recognition of text files, writing text and bytes, registry values and folders.
#include "core/ZulUtils.h"

#include "core/ZulCrypt.h"
#include "core/ZulError.h"
#include "platform/ZulRegistry.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unzip.h>
#include <zip.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

Strings u8(const QStringList &list)
{
    Strings out;
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

std::string hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper().toStdString();
}

QByteArray fromHex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Everything below a folder, as sorted relative paths.
Strings treeOf(const QString &folder)
{
    QStringList entries;
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(base.relativeFilePath(it.next()));
    entries.sort();
    return u8(entries);
}

// An archive written entry by entry, names given as raw bytes, the way a hostile
// archiver would write it.
class CraftedZip
{
public:
    explicit CraftedZip(const QString &path)
        : fZip(zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE))
    {
    }
    ~CraftedZip() { close(); }

    void add(const QByteArray &name, const QByteArray &content, const char *password = nullptr)
    {
        zip_fileinfo info{};
        const auto *bytes = reinterpret_cast<const Bytef *>(content.constData());
        const uLong crc = crc32(0, bytes, static_cast<uInt>(content.size()));
        ASSERT_EQ(zipOpenNewFileInZip3(fZip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                       password, crc),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(fZip, content.constData(), static_cast<unsigned>(content.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(fZip), ZIP_OK);
    }

    // A stored entry whose directory claims the given size and checksum, whatever it holds.
    void addClaiming(const QByteArray &name, const QByteArray &content, uLong claimedSize, uLong claimedCrc)
    {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip2(fZip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(fZip, content.constData(), static_cast<unsigned>(content.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZipRaw(fZip, claimedSize, claimedCrc), ZIP_OK);
    }

    void close()
    {
        if (fZip)
            zipClose(fZip, nullptr);
        fZip = nullptr;
    }

private:
    zipFile fZip;
};

// The entry names of an archive as stored, in order.
Strings zipEntryNames(const QString &path)
{
    Strings names;
    unzFile unz = unzOpen64(QFile::encodeName(path).constData());
    if (!unz)
        return {"<not a zip>"};
    for (int status = unzGoToFirstFile(unz); status == UNZ_OK; status = unzGoToNextFile(unz)) {
        unz_file_info64 info{};
        char name[512] = {};
        unzGetCurrentFileInfo64(unz, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0);
        names.push_back(name);
        EXPECT_EQ(info.compression_method, static_cast<uLong>(Z_DEFLATED)) << name;
        EXPECT_TRUE(info.flag & (1u << 11)) << name << " is not flagged UTF-8";
    }
    unzClose(unz);
    return names;
}

class ZulUtilsFilesTest : public ::testing::Test
{
protected:
    QString path(const char *relative) const { return fDir.filePath(q(relative)); }

    QTemporaryDir fDir;
};

// ---- Paths and addresses ----------------------------------------------------

TEST(ZulUtilsURL, TakesPathsAndAddressesApartAtEitherSeparator)
{
    using Fn = QString (*)(const QString &);
    struct Case
    {
        Fn fn;
        const char *name;
        const char *input;
        const char *expected;
    };
    const Case cases[] = {
        {TZulUtils::URLExtractFileName, "name", "https://example.com/files/a.xml", "a.xml"},
        {TZulUtils::URLExtractFileName, "name", "  receipt.xml  ", "receipt.xml"},
        {TZulUtils::URLExtractFileName, "name", "C:\\in\\paragon.txt", "paragon.txt"},
        {TZulUtils::URLExtractFileName, "name", "https://example.com/files/", ""},
        {TZulUtils::URLExtractFilePath, "path", " https://example.com/files/a.xml ", "https://example.com/files/"},
        {TZulUtils::URLExtractFilePath, "path", "C:\\in\\paragon.txt", "C:\\in\\"},
        {TZulUtils::URLExtractFilePath, "path", "a.xml", ""},
        {TZulUtils::URLExtractFileExt, "ext", "https://example.com/a.xml?x=1.2", ".xml"},
        {TZulUtils::URLExtractFileExt, "ext", "https://example.com/a.b/c", ""},
        {TZulUtils::URLExtractFileExt, "ext", "C:\\a.b\\c", ""},
        {TZulUtils::URLExtractFileExt, "ext", "C:file", ""},
        {TZulUtils::URLExtractFileExt, "ext", "archive.tar.gz", ".gz"},
        {TZulUtils::URLExtractFileExt, "ext", "?q.x", ".x"},
        {TZulUtils::URLExtractFileNameNoExt, "noext", "https://example.com/in/receipt.xml", "receipt"},
        {TZulUtils::URLExtractFileNameNoExt, "noext", "C:\\in\\archive.tar.gz", "archive.tar"},
        {TZulUtils::URLExtractFileNameNoExt, "noext", "README", "README"},
        {TZulUtils::URLDecode, "decode", " a%20b%20 ", "a b"},
        {TZulUtils::URLDecode, "decode", "a%2fb", "a%2fb"},
        {TZulUtils::URLEncode, "encode", "  my file.xml ", "my%20file.xml"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.fn(q(c.input)).toStdString(), c.expected) << c.name << "(" << c.input << ")";
}

TEST(ZulUtilsURL, ChangesTheExtensionPuttingADotInFrontWhenMissing)
{
    struct Case
    {
        const char *input;
        const char *ext;
        const char *expected;
    };
    const Case cases[] = {
        {"https://example.com/in/receipt.xml", ".pr", "https://example.com/in/receipt.pr"},
        {"https://example.com/in/receipt.xml", "pr", "https://example.com/in/receipt.pr"},
        {"C:\\in\\receipt", "pr", "C:\\in\\receipt.pr"},
        {"/in/receipt.xml", "", "/in/receipt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::URLChangeFileExt(q(c.input), q(c.ext)).toStdString(), c.expected) << c.input;
}

TEST(ZulUtilsURL, AddsParametersWithQuestionMarkOrAmpersand)
{
    EXPECT_EQ(TZulUtils::URLAddParams(q("https://example.com/api"), q("a=1")).toStdString(),
              "https://example.com/api?a=1");
    EXPECT_EQ(TZulUtils::URLAddParams(q("https://example.com/api?x=2"), q("a=1")).toStdString(),
              "https://example.com/api?x=2&a=1");
    EXPECT_EQ(TZulUtils::URLAddParams(q("?x"), q("a=1")).toStdString(), "?x?a=1");
}

// ---- Files -------------------------------------------------------------------

TEST_F(ZulUtilsFilesTest, RenameToAnExistingDestinationGivesFalseAndChangesNothing)
{
    writeBytes(path("a.txt"), "A");
    writeBytes(path("b.txt"), "B");
    EXPECT_FALSE(TZulUtils::FileRename(path("a.txt"), path("b.txt")));
    EXPECT_EQ(readBytes(path("a.txt")), "A");
    EXPECT_EQ(readBytes(path("b.txt")), "B");

    QFile::link(path("nowhere"), path("dangling"));
    EXPECT_FALSE(TZulUtils::FileRename(path("a.txt"), path("dangling")));
    EXPECT_EQ(readBytes(path("a.txt")), "A");
}

TEST_F(ZulUtilsFilesTest, RenameMovesOnlyAnExistingFileToAFreeName)
{
    writeBytes(path("a.txt"), "A");
    EXPECT_FALSE(TZulUtils::FileRename(path("missing.txt"), path("c.txt")));
    EXPECT_FALSE(TZulUtils::FileRename(path("a.txt"), QString()));
    EXPECT_FALSE(TZulUtils::FileRename(QString(), path("c.txt")));
    ASSERT_TRUE(TZulUtils::FileRename(path("a.txt"), path("c.txt")));
    EXPECT_FALSE(QFile::exists(path("a.txt")));
    EXPECT_EQ(readBytes(path("c.txt")), "A");

    ASSERT_TRUE(TZulUtils::FileRenameExt(path("c.txt"), q("done")));
    EXPECT_EQ(readBytes(path("c.done")), "A");
    EXPECT_FALSE(TZulUtils::FileRenameExt(path("c.done"), q(".done")));
}

TEST_F(ZulUtilsFilesTest, CopyNeverOverwritesAndNeedsASource)
{
    writeBytes(path("a.txt"), "A");
    writeBytes(path("b.txt"), "B");
    EXPECT_FALSE(TZulUtils::FileCopy(path("a.txt"), path("b.txt")));
    EXPECT_EQ(readBytes(path("b.txt")), "B");
    EXPECT_FALSE(TZulUtils::FileCopy(path("missing.txt"), path("c.txt")));
    ASSERT_TRUE(TZulUtils::FileCopy(path("a.txt"), path("c.txt")));
    EXPECT_EQ(readBytes(path("c.txt")), "A");
    EXPECT_EQ(readBytes(path("a.txt")), "A");
}

TEST_F(ZulUtilsFilesTest, ExistenceSizeAndDeletionTellFilesFromFolders)
{
    writeBytes(path("five.bin"), "12345");
    QDir().mkpath(path("folder"));
    EXPECT_TRUE(TZulUtils::FileExists(path("five.bin")));
    EXPECT_FALSE(TZulUtils::FileExists(path("folder")));
    EXPECT_FALSE(TZulUtils::FileExists(QString()));
    EXPECT_TRUE(TZulUtils::DirectoryExists(path("folder")));
    EXPECT_FALSE(TZulUtils::DirectoryExists(path("five.bin")));
    EXPECT_EQ(TZulUtils::FileSize(path("five.bin")), 5);
    EXPECT_EQ(TZulUtils::FileSize(path("missing")), 0);
    EXPECT_EQ(TZulUtils::FileSize(path("folder")), 0);

    EXPECT_TRUE(TZulUtils::FileDelete(path("missing")));
    EXPECT_TRUE(TZulUtils::FileDelete(path("five.bin")));
    EXPECT_FALSE(QFile::exists(path("five.bin")));
}

// ---- Folders -----------------------------------------------------------------

TEST_F(ZulUtilsFilesTest, CreatesFolderWithParentsDroppingOneTrailingSeparator)
{
    EXPECT_TRUE(TZulUtils::CreateDirectory(path("a/b/c/")));
    EXPECT_TRUE(QFileInfo(path("a/b/c")).isDir());
    EXPECT_TRUE(TZulUtils::CreateDirectory(path("a/b/c")));
    writeBytes(path("file"), "x");
    EXPECT_FALSE(TZulUtils::CreateDirectory(path("file")));
    EXPECT_FALSE(TZulUtils::CreateDirectory(QString()));
}

TEST_F(ZulUtilsFilesTest, CopiesAWholeTreeReplacingFilesInTheDestination)
{
    writeBytes(path("src/a.txt"), "A");
    writeBytes(path("src/.hidden"), "H");
    writeBytes(path("src/sub/zażółć.txt"), "Z");
    QDir().mkpath(path("src/empty"));
    writeBytes(path("dst/a.txt"), "old");
    writeBytes(path("dst/keep.txt"), "K");

    ASSERT_TRUE(TZulUtils::CopyDirectory(path("src/"), path("dst")));
    EXPECT_EQ(treeOf(path("dst")),
              (Strings{".hidden", "a.txt", "empty", "keep.txt", "sub", "sub/zażółć.txt"}));
    EXPECT_EQ(readBytes(path("dst/a.txt")), "A");
    EXPECT_EQ(readBytes(path("dst/sub/zażółć.txt")), "Z");
    EXPECT_EQ(treeOf(path("src")), (Strings{".hidden", "a.txt", "empty", "sub", "sub/zażółć.txt"}));
}

TEST_F(ZulUtilsFilesTest, CopyOrMoveIntoItsOwnTreeIsRefusedAndAMissingSourceIsNoFailure)
{
    writeBytes(path("src/a.txt"), "A");
    EXPECT_FALSE(TZulUtils::CopyDirectory(path("src"), path("src/inner/copy")));
    EXPECT_FALSE(TZulUtils::MoveDirectory(path("src"), path("src/inner")));
    EXPECT_EQ(treeOf(path("src")), (Strings{"a.txt"}));

    EXPECT_TRUE(TZulUtils::CopyDirectory(path("missing"), path("dst")));
    EXPECT_TRUE(TZulUtils::MoveDirectory(path("missing"), path("dst")));
    EXPECT_FALSE(QFile::exists(path("dst")));
}

TEST_F(ZulUtilsFilesTest, MovesATreeToAFreeNameOnly)
{
    writeBytes(path("src/sub/a.txt"), "A");
    writeBytes(path("taken/b.txt"), "B");
    EXPECT_FALSE(TZulUtils::MoveDirectory(path("src"), path("taken")));
    EXPECT_EQ(treeOf(path("taken")), (Strings{"b.txt"}));

    ASSERT_TRUE(TZulUtils::MoveDirectory(path("src\\"), path("new/place")));
    EXPECT_FALSE(QFile::exists(path("src")));
    EXPECT_EQ(readBytes(path("new/place/sub/a.txt")), "A");
}

TEST_F(ZulUtilsFilesTest, DeleteDirectoryRaisesForANonEmptyFolderUnlessRecursive)
{
    writeBytes(path("dir/sub/a.txt"), "A");
    EXPECT_THROW(TZulUtils::DeleteDirectory(path("dir"), false), ZulError);
    EXPECT_TRUE(QFile::exists(path("dir/sub/a.txt")));
    EXPECT_NO_THROW(TZulUtils::DeleteDirectory(path("missing"), false));
    EXPECT_NO_THROW(TZulUtils::DeleteDirectory(path("dir/"), true));
    EXPECT_FALSE(QFile::exists(path("dir")));
}

TEST_F(ZulUtilsFilesTest, RecursiveDeleteRemovesLinksWithoutFollowingThem)
{
    writeBytes(path("outside/precious.txt"), "P");
    writeBytes(path("dir/a.txt"), "A");
    ASSERT_TRUE(QFile::link(path("outside"), path("dir/link")));
    TZulUtils::DeleteDirectory(path("dir"), true);
    EXPECT_FALSE(QFile::exists(path("dir")));
    EXPECT_EQ(readBytes(path("outside/precious.txt")), "P");
}

TEST_F(ZulUtilsFilesTest, DirectoryListAppendsMatchingFilesOfTheFolderOnly)
{
    writeBytes(path("in/b.XML"), "");
    writeBytes(path("in/a.xml"), "");
    writeBytes(path("in/c.txt"), "");
    writeBytes(path("in/noext"), "");
    writeBytes(path("in/sub/d.xml"), "");

    QStringList list{q("kept")};
    TZulUtils::DirectoryList(path("in"), q("*.xml"), list);
    EXPECT_EQ(u8(list), (Strings{"kept", path("in/a.xml").toStdString(), path("in/b.XML").toStdString()}));

    QStringList all;
    TZulUtils::DirectoryList(path("in"), q("*.*"), all);
    EXPECT_EQ(all.size(), 4);
    EXPECT_TRUE(all.contains(path("in/noext")));

    QStringList unchanged{q("kept")};
    TZulUtils::DirectoryList(path("missing"), q("*"), unchanged);
    TZulUtils::DirectoryList(QString(), q("*"), unchanged);
    EXPECT_EQ(u8(unchanged), (Strings{"kept"}));
}

// ---- ZIP archives --------------------------------------------------------------

TEST_F(ZulUtilsFilesTest, ZipsAFolderTreeAndUnzipsItBack)
{
    writeBytes(path("src/a.txt"), "alpha");
    writeBytes(path("src/sub/zażółć.txt"), QByteArray(200000, 'z'));
    struct Call
    {
        std::string sender;
        int64_t position;
        int64_t max;
        TObject *object;
    };
    std::vector<Call> calls;
    TObject token;
    const TZulZipProgressEvent event = [&](const QString &sender, int64_t position, int64_t max, TObject *object) {
        calls.push_back({sender.toStdString(), position, max, object});
    };

    ASSERT_TRUE(TZulUtils::ZIPFolder(path("out.zip"), path("src/"), true, event, &token));
    EXPECT_EQ(zipEntryNames(path("out.zip")), (Strings{"src/a.txt", "src/sub/zażółć.txt"}));
    ASSERT_EQ(calls.size(), 2u);
    for (int64_t i = 0; i < 2; ++i) {
        EXPECT_EQ(calls[i].sender, path("out.zip").toStdString());
        EXPECT_EQ(calls[i].position, i);
        EXPECT_EQ(calls[i].max, 1);
        EXPECT_EQ(calls[i].object, &token);
    }

    TZulUtils::UnzipFile(path("out.zip"), path("back"));
    EXPECT_EQ(treeOf(path("back")), (Strings{"src", "src/a.txt", "src/sub", "src/sub/zażółć.txt"}));
    EXPECT_EQ(readBytes(path("back/src/a.txt")), "alpha");
    EXPECT_EQ(readBytes(path("back/src/sub/zażółć.txt")), QByteArray(200000, 'z'));

    ASSERT_TRUE(TZulUtils::ZIPFolder(path("out.zip"), path("src"), false));
    EXPECT_EQ(zipEntryNames(path("out.zip")), (Strings{"a.txt", "sub/zażółć.txt"}));
}

TEST_F(ZulUtilsFilesTest, ZipOfAMissingFolderFailsAndKeepsTheOldArchive)
{
    writeBytes(path("old.zip"), "old");
    EXPECT_FALSE(TZulUtils::ZIPFolder(path("old.zip"), path("missing"), false));
    EXPECT_EQ(readBytes(path("old.zip")), "old");
}

TEST_F(ZulUtilsFilesTest, UnzipRefusesEveryEntryThatLeavesTheTargetFolder)
{
    const QByteArray outside = QFile::encodeName(path("outside"));
    const QByteArray names[] = {
        "../evil.txt",
        "a/../../evil.txt",
        "..\\evil.txt",
        "a\\..\\..\\evil.txt",
        outside + "/evil.txt",
        "C:\\evil.txt",
        "c:/evil.txt",
        "./../evil.txt",
    };
    QDir().mkpath(path("outside"));
    for (const QByteArray &name : names) {
        const QString archive = path("hostile.zip");
        {
            CraftedZip zip(archive);
            zip.add("harmless.txt", "fine");
            zip.add(name, "evil");
        }
        EXPECT_THROW(TZulUtils::UnzipFile(archive, path("target/inner")), ZulError) << name.constData();
        EXPECT_EQ(treeOf(path("target")), (Strings{"inner"})) << name.constData() << " wrote something";
        EXPECT_EQ(treeOf(path("outside")), Strings{}) << name.constData() << " escaped";
        EXPECT_FALSE(QFile::exists(path("target/evil.txt"))) << name.constData();
    }
}

TEST_F(ZulUtilsFilesTest, UnzipRefusesEntriesThatWouldLeaveThroughALink)
{
    QDir().mkpath(path("outside"));
    QDir().mkpath(path("target/inside"));
    ASSERT_TRUE(QFile::link(path("outside"), path("target/out")));
    ASSERT_TRUE(QFile::link(path("outside/new.txt"), path("target/dangling")));
    ASSERT_TRUE(QFile::link(path("target/inside"), path("target/in")));

    const QByteArray names[] = {"out/evil.txt", "dangling", "out/sub/evil.txt"};
    for (const QByteArray &name : names) {
        {
            CraftedZip zip(path("hostile.zip"));
            zip.add(name, "evil");
        }
        EXPECT_THROW(TZulUtils::UnzipFile(path("hostile.zip"), path("target")), ZulError) << name.constData();
        EXPECT_EQ(treeOf(path("outside")), Strings{}) << name.constData() << " escaped";
    }

    {
        CraftedZip zip(path("fine.zip"));
        zip.add("in/ok.txt", "ok");
    }
    TZulUtils::UnzipFile(path("fine.zip"), path("target"));
    EXPECT_EQ(readBytes(path("target/inside/ok.txt")), "ok");
}

TEST_F(ZulUtilsFilesTest, UnzipRefusesAnArchiveClaimingMoreThanTheBoundBeforeWriting)
{
    {
        CraftedZip zip(path("bomb.zip"));
        zip.add("first.txt", "first");
        zip.addClaiming("big1.bin", "tiny", 3ul << 30, 0);
        zip.addClaiming("big2.bin", "tiny", 3ul << 30, 0);
    }
    EXPECT_THROW(TZulUtils::UnzipFile(path("bomb.zip"), path("target")), ZulError);
    EXPECT_EQ(treeOf(path("target")), Strings{});
}

TEST_F(ZulUtilsFilesTest, UnzipRaisesForDamagedEncryptedOrMissingArchives)
{
    {
        CraftedZip zip(path("crc.zip"));
        zip.addClaiming("a.txt", "hello", 5, 0x12345678);
    }
    EXPECT_THROW(TZulUtils::UnzipFile(path("crc.zip"), path("t1")), ZulError);
    {
        CraftedZip zip(path("locked.zip"));
        zip.add("a.txt", "secret", "password");
    }
    EXPECT_THROW(TZulUtils::UnzipFile(path("locked.zip"), path("t2")), ZulError);
    EXPECT_FALSE(QFile::exists(path("t2/a.txt")));
    writeBytes(path("text.zip"), "not a zip at all");
    EXPECT_THROW(TZulUtils::UnzipFile(path("text.zip"), path("t3")), ZulError);
    EXPECT_THROW(TZulUtils::UnzipFile(path("missing.zip"), path("t4")), ZulError);
}

TEST_F(ZulUtilsFilesTest, UnzipReadsWindowsSeparatorsAndDosNames)
{
    {
        CraftedZip zip(path("win.zip"));
        zip.add("dir\\sub\\a.txt", "A");
        zip.add("dir/", "");
        zip.add("./", "");
        zip.add("\x9D\xA2" "d\xAB.txt", "B"); // "Łódź.txt" in DOS Latin-2, no UTF-8 flag
        zip.add("empty.zip.txt", "");
    }
    TZulUtils::UnzipFile(path("win.zip"), path("t"));
    EXPECT_EQ(treeOf(path("t")), (Strings{"dir", "dir/sub", "dir/sub/a.txt", "empty.zip.txt", "Łódź.txt"}));
    EXPECT_EQ(readBytes(path("t/Łódź.txt")), "B");
}

// ---- Text files ------------------------------------------------------------------

TEST_F(ZulUtilsFilesTest, FileMayBeUtf8CountsContinuationBytesWithinBlocks)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool expected;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"ascii", "plain text\r\n", true},
        {"utf-8", "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87", true},
        {"windows-1250", "m\xB9ka z\xB9" "b", false},
        {"pair inside a block", QByteArray(126, 'a') + "\xC3\xA9" + "a\xA9", true},
        {"pair across blocks", QByteArray(127, 'a') + "\xC3\xA9" + "a\xA9", false},
    };
    for (const Case &c : cases) {
        writeBytes(path("f.txt"), c.bytes);
        EXPECT_EQ(TZulUtils::FileMayBeUTF8(path("f.txt")), c.expected) << c.name;
    }
    EXPECT_FALSE(TZulUtils::FileMayBeUTF8(path("missing.txt")));
}

TEST_F(ZulUtilsFilesTest, LoadLinesRecognisesTheCodePageOfTheFile)
{
    const Strings polish{"Zażółć", "gęślą jaźń"};
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *charset;
        Strings lines;
    };
    const Case cases[] = {
        {"utf-8", fromHex("5A 61 C5 BC C3 B3 C5 82 C4 87 0D 0A 67 C4 99 C5 9B 6C C4 85 20 6A 61 C5 BA C5 84"), "",
         polish},
        {"utf-8 with mark",
         fromHex("EF BB BF 5A 61 C5 BC C3 B3 C5 82 C4 87 0A 67 C4 99 C5 9B 6C C4 85 20 6A 61 C5 BA C5 84"), "", polish},
        {"windows-1250", fromHex("5A 61 BF F3 B3 E6 0D 0A 67 EA 9C 6C B9 20 6A 61 9F F1 0D 0A"), "", polish},
        {"windows-1250 named as such", fromHex("5A 61 BF F3 B3 E6 0D 67 EA 9C 6C B9 20 6A 61 9F F1"), "Windows-1250",
         polish},
        {"cp852", fromHex("5A 61 BE A2 88 86 0D 0A 67 A9 98 6C A5 20 6A 61 AB E4"), " CP852 ", polish},
        {"ibm852", fromHex("5A 61 BE A2 88 86 0D 0A 67 A9 98 6C A5 20 6A 61 AB E4"), "ibm852", polish},
        {"iso-8859-2", fromHex("5A 61 BF F3 B3 E6 0A 67 EA B6 6C B1 20 6A 61 BC F1"), "ISO-8859-2", polish},
        {"iso88592", fromHex("5A 61 BF F3 B3 E6 0A 67 EA B6 6C B1 20 6A 61 BC F1"), "iso88592", polish},
        {"utf-16le", fromHex("FF FE 5A 00 61 00 7C 01 F3 00 42 01 07 01 0D 00 0A 00 67 00 19 01 5B 01 6C 00 "
                             "05 01 20 00 6A 00 61 00 7A 01 44 01"),
         "", polish},
        {"utf-16be", fromHex("FE FF 00 5A 00 61 01 7C 00 F3 01 42 01 07 00 0A 00 67 01 19 01 5B 00 6C 01 05 00 20 "
                             "00 6A 00 61 01 7A 01 44"),
         "", polish},
        {"looks like utf-8 but is not", fromHex("C3 A9 C3"), "", {"Ă©Ă"}},
        {"line breaks of every kind", "a\rb\n\nc\r\n\r\n", "", {"a", "b", "", "c", ""}},
        {"empty", "", "", {}},
    };
    for (const Case &c : cases) {
        writeBytes(path("job.txt"), c.bytes);
        QStringList lines{q("old")};
        TZulUtils::LoadLinesFromFileExt(path("job.txt"), lines, q(c.charset), q("unused"));
        EXPECT_EQ(u8(lines), c.lines) << c.name;
    }
}

TEST_F(ZulUtilsFilesTest, LoadLinesTakesFileAddressesAndLeavesTheListForAMissingFile)
{
    writeBytes(path("job.txt"), "one\r\ntwo");
    QStringList lines;
    TZulUtils::LoadLinesFromFile(q("file://") + path("job.txt"), lines);
    EXPECT_EQ(u8(lines), (Strings{"one", "two"}));

    QStringList kept{q("kept")};
    TZulUtils::LoadLinesFromFile(path("missing.txt"), kept);
    EXPECT_EQ(u8(kept), (Strings{"kept"}));
}

TEST_F(ZulUtilsFilesTest, LoadTextEndsEveryLineWithCrLf)
{
    writeBytes(path("job.txt"), fromHex("67 EA 9C 6C B9 0A 62"));
    EXPECT_EQ(TZulUtils::LoadTextFromFile(path("job.txt")).toStdString(), "gęślą\r\nb\r\n");
    writeBytes(path("empty.txt"), "");
    EXPECT_EQ(TZulUtils::LoadTextFromFile(path("empty.txt")).toStdString(), "");
    EXPECT_EQ(TZulUtils::LoadTextFromFile(path("missing.txt")).toStdString(), "");
    writeBytes(path("breaks.txt"), "a\rb\n\nc\r\n\r\nd");
    EXPECT_EQ(TZulUtils::LoadTextFromFile(path("breaks.txt")).toStdString(), "a\r\nb\r\n\r\nc\r\n\r\nd\r\n");
    EXPECT_EQ(TZulUtils::TextFromBytes(fromHex("67 EA 9C 6C B9 0A 62")).toStdString(), "gęślą\r\nb\r\n");
}

TEST_F(ZulUtilsFilesTest, SavesTextAsUtf8WithMarkAndCrLfLines)
{
    EXPECT_EQ(TZulUtils::SaveTextToUTF8File(q("Zażółć\ngęślą\r\n"), path("out.txt")), path("out.txt"));
    EXPECT_EQ(hex(readBytes(path("out.txt"))),
              "EF BB BF 5A 61 C5 BC C3 B3 C5 82 C4 87 0D 0A 67 C4 99 C5 9B 6C C4 85 0D 0A");
    EXPECT_EQ(TZulUtils::SaveTextToUTF8File(q("a"), path("missing/out.txt")).toStdString(), "");
}

TEST_F(ZulUtilsFilesTest, SavesTextEncryptedWhenGivenAPassword)
{
    const QString text = q("Zażółć\r\ngęślą\r\n");
    ASSERT_EQ(TZulUtils::SaveTextToUTF8File(text, path("secret.txt"), q("hasło")), path("secret.txt"));
    const QByteArray stored = readBytes(path("secret.txt"));
    EXPECT_EQ(stored.size(), 40 + text.toUtf8().size());
    EXPECT_FALSE(stored.contains(text.toUtf8()));
    EXPECT_EQ(TZulCrypt::DecryptTextFromFile(path("secret.txt"), q("hasło")), text);
}

TEST_F(ZulUtilsFilesTest, WritesBytesReplacingTheFile)
{
    writeBytes(path("out.bin"), "old and longer");
    ASSERT_TRUE(TZulUtils::SaveBinaryToFile(QByteArray("\x00\xFF\x01", 3), path("out.bin")));
    EXPECT_EQ(hex(readBytes(path("out.bin"))), "00 FF 01");
    EXPECT_FALSE(TZulUtils::SaveBinaryToFile("x", path("missing/out.bin")));

    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    stream.write("stream bytes");
    EXPECT_EQ(TZulUtils::StreamToBytes(&stream), "stream bytes");
    EXPECT_TRUE(TZulUtils::StreamToFile(&stream, path("stream.bin")));
    EXPECT_EQ(readBytes(path("stream.bin")), "stream bytes");
    EXPECT_TRUE(TZulUtils::StreamToBytes(nullptr).isEmpty());

    EXPECT_TRUE(TZulUtils::StreamBytesToFile("raw", path("raw.bin")));
    EXPECT_EQ(readBytes(path("raw.bin")), "raw");
    EXPECT_TRUE(TZulUtils::StringBytesToFile(q("\u00FFa\u0105\u0001"), path("string.bin")));
    EXPECT_EQ(hex(readBytes(path("string.bin"))), "FF 61 3F 01");
}

TEST_F(ZulUtilsFilesTest, RaisingWritersRaiseWithTheSystemsErrorText)
{
    EXPECT_THROW(TZulUtils::StreamBytesToFile("x", path("missing/a.bin")), ZulError);
    EXPECT_THROW(TZulUtils::StringBytesToFile(q("x"), path("missing/a.bin")), ZulError);
    QBuffer stream;
    stream.open(QIODevice::ReadOnly);
    try {
        TZulUtils::StreamToFile(&stream, path("missing/a.bin"));
        FAIL() << "no error raised";
    } catch (const ZulError &e) {
        EXPECT_TRUE(e.message().contains(path("missing/a.bin"))) << e.what();
    }
}

// ---- Registry and folders ---------------------------------------------------------

TEST_F(ZulUtilsFilesTest, ReadsRegistryValuesOfTheAskedTypeOrTheDefault)
{
    {
        ZulRegistry writer(path("registry.ini"));
        ASSERT_TRUE(writer.OpenKey(q("Software\\Qamsoft\\zulPrinter\\"), true));
        writer.WriteValue(q("Language"), q("EN"));
        writer.WriteValue(q("Count"), 12);
        writer.WriteValue(q("Word"), q("twelve"));
        writer.WriteValue(q("On"), 1);
        writer.WriteValue(q("Off"), q("false"));
        ASSERT_TRUE(writer.Flush());
    }
    ZulRegistry reg(path("registry.ini"));
    EXPECT_FALSE(reg.OpenKey(q("Software\\Other"), false));
    ASSERT_TRUE(reg.OpenKey(q("Software/Qamsoft/zulPrinter"), false));
    EXPECT_EQ(TZulUtils::ReadStringFromReg(&reg, q("Language"), q("PL")).toStdString(), "EN");
    EXPECT_EQ(TZulUtils::ReadStringFromReg(&reg, q("Missing"), q("PL")).toStdString(), "PL");
    EXPECT_EQ(TZulUtils::ReadIntFromReg(&reg, q("Count"), -1), 12);
    EXPECT_EQ(TZulUtils::ReadIntFromReg(&reg, q("Word"), -1), -1);
    EXPECT_EQ(TZulUtils::ReadIntFromReg(&reg, q("Missing"), -1), -1);
    EXPECT_TRUE(TZulUtils::ReadBoolFromReg(&reg, q("On"), false));
    EXPECT_FALSE(TZulUtils::ReadBoolFromReg(&reg, q("Off"), true));
    EXPECT_TRUE(TZulUtils::ReadBoolFromReg(&reg, q("Word"), true));
    EXPECT_FALSE(TZulUtils::ReadBoolFromReg(&reg, q("Missing"), false));
    EXPECT_EQ(TZulUtils::ReadIntFromReg(nullptr, q("Count"), 7), 7);

    reg.CloseKey();
    EXPECT_EQ(TZulUtils::ReadStringFromReg(&reg, q("Language"), q("PL")).toStdString(), "PL");
}

TEST_F(ZulUtilsFilesTest, TempDirFollowsTheEnvironmentAndEndsWithTheSeparator)
{
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(fDir.path()));
    const QString temp = TZulUtils::GetTempDir();
    qputenv("TMPDIR", saved);
    if (saved.isNull())
        qunsetenv("TMPDIR");
    EXPECT_EQ(temp, fDir.path() + q("/"));
}

TEST(ZulUtilsFolders, NamesTheUsersAndTheSharedFolders)
{
    EXPECT_FALSE(TZulUtils::GetMyDocumentsDir().isEmpty());
    EXPECT_NE(TZulUtils::GetAppDir(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    const uint32_t first = TZulUtils::GetTickCount();
    const uint32_t second = TZulUtils::GetTickCount();
    EXPECT_LT(static_cast<uint32_t>(second - first), 1000u);
}

} // namespace
