// Include directives and the parsed-file cache of definition files, on real files: the
// text the directives leave, the folders they may read, cycles and limits, encrypted
// definitions, received texts that must read nothing, and the cache's refresh rules.
#include "core/ZulCrypt.h"
#include "core/ZulError.h"
#include "core/ZulXMLBuffers.h"
#include "core/ZulXMLIncludes.h"
#include "core/ZulXMLReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string u8(const QString &s)
{
    return s.toStdString();
}

QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const QDateTime kMonday(QDate(2024, 3, 4), QTime(10, 0), Qt::UTC);

// A temporary folder to write definition files in.
class Folder
{
public:
    Folder() { EXPECT_TRUE(fDir.isValid()); }

    QString path(const QString &name = QString()) const { return name.isEmpty() ? fDir.path() : fDir.filePath(name); }

    // Writes the text as UTF-8 (folders made as needed) and, when given, sets the file's
    // last-write time explicitly, so that tests never depend on the clock's resolution.
    QString write(const QString &name, const QString &text, const QDateTime &modified = QDateTime()) const
    {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << u8(file);
        out.write(text.toUtf8());
        out.flush();
        if (modified.isValid()) {
            EXPECT_TRUE(out.setFileTime(modified, QFileDevice::FileModificationTime)) << u8(file);
        }
        return file;
    }

    QString encrypt(const QString &name, const QString &text, const QString &key) const
    {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        EXPECT_EQ(TZulCrypt::EncryptTextToFile(text, file, key), 0) << u8(file);
        return file;
    }

private:
    QTemporaryDir fDir;
};

// The text a document holds after activation, as a definition with include folders.
std::string preprocessed(const QString &fileName, const QString &text, const QStringList &folders,
                     const QString &key = QString())
{
    TXMLDocument document;
    document.setFileName(fileName);
    document.setSecureKey(key);
    document.setIncludeFolders(folders);
    document.LoadFromCode(text);
    document.setActive(true);
    return u8(document.XML());
}

std::string textOf(const TXMLBuffers::Document &document)
{
    return document ? u8(document->XML()) : "<nil>";
}

std::string rootName(const TXMLBuffers::Document &document)
{
    if (!document)
        return "<nil>";
    return document->DocumentElement() ? u8(document->DocumentElement()->LocalName()) : "<no element>";
}

std::string refusal(TXMLBuffers &cache, const QString &file)
{
    try {
        const auto document = cache.ParseXMLFile(file);
        return "accepted: " + rootName(document);
    } catch (const ZulError &e) {
        return u8(e.message());
    }
}

// Makes a folder the process's current one for the life of the guard.
class CurrentFolder
{
public:
    explicit CurrentFolder(const QString &folder) : fBefore(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~CurrentFolder() { QDir::setCurrent(fBefore); }

private:
    QString fBefore;
};

}  // namespace

// ---- Directives ------------------------------------------------------------------------

TEST(ZulXMLIncludes, DirectivesAreReplacedByTheTextsOfTheNamedFiles)
{
    Folder f;
    f.write("a.xml", "<a/>");
    f.write("b.xml", "<b/>");
    f.encrypt("c.zul", "<c/>", "klucz");
    f.write("deep.xml", "<deep>{$include a.xml}</deep>");
    f.write("early.xml", "<e>{$include a.xml}</e>");
    f.write("self.xml", "<s>{$self$}</s>");
    const QString doc = f.path("doc.xml");

    struct Case
    {
        const char *what;
        const char *text;
        QString expected;
    };
    const Case cases[] = {
        {"names in order, plain and encrypted", "<r>{$include a.xml, c}</r>", "<r><a/>\r\n<c/></r>"},
        {"the same file twice", "{$include a.xml,a.xml}", "<a/>\r\n<a/>\r\n"},
        {"empty parts are dropped", "{$include ,a.xml,,}", "<a/>\r\n"},
        {"missing files leave nothing", "x{$include missing.xml, gone}y", "xy"},
        {"no closing brace", "<r>{$include a.xml</r>", "<r>{$include a.xml</r>"},
        {"upper-case form", "{$INCLUDE a.xml}", "<a/>\r\n"},
        {"other letter cases are text", "{$Include a.xml}{$include  a.xml}", "{$Include a.xml}<a/>\r\n"},
        {"upper case before the first lower case stays", "{$INCLUDE a.xml}{$include b.xml}",
         "{$INCLUDE a.xml}<b/>\r\n"},
        {"upper case after the last lower case is expanded", "{$include b.xml}{$INCLUDE a.xml}",
         "<b/>\r\n<a/>\r\n"},
        {"a short replacement hides the next directive", "{$include none.xml}{$include a.xml}",
         "{$include a.xml}"},
        {"directives of an included file are expanded", "{$include deep.xml}", "<deep><a/>\r\n</deep>\r\n"},
        {"one within five characters of the last start is not", "{$include early.xml}",
         "<e>{$include a.xml}</e>\r\n"},
        {"self names the document", "<p>{$self$}</p>", "<p>" + doc + "</p>"},
        {"self in an included text stays", "{$include self.xml}", "<s>{$self$}</s>\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(preprocessed(doc, q(c.text), {f.path()}, "klucz"), u8(c.expected)) << c.what;
}

TEST(ZulXMLIncludes, EncryptedIncludesNeedTheDocumentsKey)
{
    Folder f;
    f.encrypt("c.zul", "<c/>", "klucz");
    const QString doc = f.path("doc.xml");

    EXPECT_EQ(preprocessed(doc, "[{$include c.zul}]", {f.path()}, "klucz"), "[<c/>]");
    EXPECT_EQ(preprocessed(doc, "[{$include c.zul}]", {f.path()}, ""), "[]");
    EXPECT_EQ(preprocessed(doc, "[{$include c.zul}]", {f.path()}, "inny"), "[]");
}

TEST(ZulXMLIncludes, CyclesAreCutWhileRepeatedIncludesStay)
{
    Folder f;
    f.write("first.xml", "<first>{$include second.xml}</first>");
    f.write("second.xml", "<second>{$include first.xml}</second>");
    const QString cycle = f.write("cycle.xml", "<m>{$include first.xml}</m>");
    const QString itself = f.write("itself.xml", "<itself>{$include itself.xml}</itself>");
    f.write("xpart.xml", "<xpart>{$include common.xml}</xpart>");
    f.write("ypart.xml", "<ypart>{$include common.xml}</ypart>");
    f.write("common.xml", "<c/>");
    const QString diamond = f.write("diamond.xml", "<top>{$include xpart.xml, ypart.xml}</top>");

    TXMLBuffers cache;
    EXPECT_EQ(textOf(cache.ParseXMLFile(cycle)), "<m><first><second></second>\r\n</first>\r\n</m>");
    EXPECT_EQ(textOf(cache.ParseXMLFile(itself)), "<itself></itself>");
    EXPECT_EQ(textOf(cache.ParseXMLFile(diamond)),
              "<top><xpart><c/>\r\n</xpart>\r\n<ypart><c/>\r\n</ypart>\r\n</top>");
}

TEST(ZulXMLIncludes, DepthAndSizeOfTheExpansionAreBounded)
{
    Folder f;
    // Chains of files, each including the next: one just within the depth bound, one past it.
    const auto writeChain = [&](const QString &prefix, int last) {
        for (int level = 0; level < last; ++level)
            f.write(prefix + QString::number(level) + ".xml",
                    "<level>{$include " + prefix + QString::number(level + 1) + ".xml}</level>");
        f.write(prefix + QString::number(last) + ".xml", "<end/>");
    };
    writeChain("in", 16);
    writeChain("out", 17);
    f.write("big.xml", "<big>" + QString(9 << 20, QLatin1Char('a')) + "</big>");
    const QString huge = f.write("huge.xml", "<m>{$include big.xml, big.xml}</m>");

    TXMLBuffers cache;
    EXPECT_EQ(rootName(cache.ParseXMLFile(f.path("in0.xml"))), "level");
    EXPECT_EQ(refusal(cache, f.path("out0.xml")),
              u8("Nieprawidłowy format pliku XML. [" + f.path("out0.xml") + "]\r\n\r\n"
                 + "Zbyt głębokie zagnieżdżenie plików dołączanych, ponad 16 (plik [" + f.path("out17.xml") + "])"));
    EXPECT_EQ(refusal(cache, huge), u8("Nieprawidłowy format pliku XML. [" + huge + "]\r\n\r\n"
                                       + "Pliki dołączane są zbyt duże, ponad 16777216 bajtów (plik ["
                                       + f.path("big.xml") + "])"));
    EXPECT_EQ(cache.Count(), 1);
}

// ---- Where includes may read ---------------------------------------------------------------

TEST(ZulXMLIncludes, IncludesNeverReadOutsideTheAllowedFolders)
{
    Folder f;
    f.write("defs/sub/piece.xml", "<piece/>");
    const QString secret = f.write("outside/secret.xml", "<secret/>");
    f.write("shared/common.xml", "<common/>");
    ASSERT_TRUE(QFile::link(secret, f.path("defs/link.xml")));
    ASSERT_TRUE(QFile::link(f.path("outside"), f.path("defs/linkdir")));
    const QString doc = f.path("defs/main.xml");
    const QStringList ownFolder{f.path("defs")};
    const QStringList withShared{f.path("defs"), f.path("shared")};

    struct Case
    {
        const char *what;
        QString name;
        QStringList folders;
        QString expected;
    };
    const Case cases[] = {
        {"a subfolder", "sub/piece.xml", ownFolder, "<piece/>\r\n"},
        {"a parent folder", "../outside/secret.xml", ownFolder, ""},
        {"a path through a subfolder and back out", "sub/../../outside/secret.xml", ownFolder, ""},
        {"an absolute path elsewhere", secret, ownFolder, ""},
        {"a link to a file outside", "link.xml", ownFolder, ""},
        {"a link to a folder outside", "linkdir/secret.xml", ownFolder, ""},
        {"a folder not given", "../shared/common.xml", ownFolder, ""},
        {"a folder given", "../shared/common.xml", withShared, "<common/>\r\n"},
        {"a folder given does not open others", "../outside/secret.xml", withShared, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(preprocessed(doc, "[{$include " + c.name + "}]", c.folders), u8("[" + c.expected + "]")) << c.what;
}

TEST(ZulXMLIncludes, TheCurrentFolderComesFirstWhenItIsAllowed)
{
    Folder f;
    f.write("cwd/a.xml", "<fromcwd/>");
    f.write("defs/a.xml", "<fromdoc/>");
    const QString doc = f.path("defs/main.xml");
    const CurrentFolder current(f.path("cwd"));

    EXPECT_EQ(preprocessed(doc, "{$include a.xml}", {f.path("defs"), f.path("cwd")}), "<fromcwd/>\r\n");
    EXPECT_EQ(preprocessed(doc, "{$include a.xml}", {f.path("defs")}), "<fromdoc/>\r\n");
}

TEST(ZulXMLIncludes, ReceivedTextsKeepTheirDirectivesAndReadNoFile)
{
    Folder f;
    const QString target = f.write("a.xml", "<a/>");
    const QString job = "<job>{$include " + target + "}{$INCLUDE " + target + "}</job>";
    const QString jobFile = f.write("job.xml", job);

    TXMLDocument fromCode;
    fromCode.LoadFromCode(job);
    fromCode.setActive(true);
    EXPECT_EQ(u8(fromCode.XML()), u8(job));

    TXMLDocument fromFile;
    fromFile.LoadFromFile(jobFile);
    fromFile.setActive(true);
    EXPECT_EQ(u8(fromFile.XML()), u8(job));

    TXMLBuffers cache;
    cache.setIncludeFolders({f.path()});
    EXPECT_EQ(textOf(cache.ParseXMLCode(job, false)), u8(job));
    EXPECT_EQ(textOf(cache.ParseXMLCode(job, true)), u8(job));
}

// ---- The parsed-file cache --------------------------------------------------------------

TEST(ZulXMLBuffers, NamesAreCompletedAndEncryptedDefinitionsOpenedWithTheKey)
{
    Folder f;
    f.write("menu.xml", "<menu/>");
    f.write("page.html.xml", "<page/>");
    f.write("upper.ZUL", "<upper/>");
    f.write("both.xml", "<plain/>");
    f.encrypt("both.zul", "<hidden/>", "klucz");
    f.encrypt("forms/main.zul", "<form src=\"{$self$}\">{$include part}</form>", "klucz");
    f.encrypt("forms/part.zul", "<part/>", "klucz");

    struct Case
    {
        const char *request;
        const char *root;
    };
    const Case cases[] = {
        {"menu", "menu"},          {"menu.xml", "menu"},   {"page.html", "page"}, {"upper.ZUL", "upper"},
        {"both", "plain"},         {"forms/main", "form"}, {"missing", "<nil>"},  {"page.htm", "<nil>"},
    };
    TXMLBuffers cache;
    cache.setSecureKey("klucz");
    for (const Case &c : cases)
        EXPECT_EQ(rootName(cache.ParseXMLFile(f.path(q(c.request)))), c.root) << c.request;

    const auto form = cache.ParseXMLFile(f.path("forms/main"));
    ASSERT_TRUE(form && form->DocumentElement());
    EXPECT_EQ(u8(form->FileName()), u8(f.path("forms/main.zul")));
    EXPECT_EQ(u8(form->DocumentElement()->getAttr("src", "")), u8(f.path("forms/main.zul")));
    EXPECT_NE(form->DocumentElement()->FindNode("part"), nullptr);

    TXMLBuffers wrongKey;
    wrongKey.setSecureKey("inny");
    EXPECT_EQ(wrongKey.ParseXMLFile(f.path("forms/main")), nullptr);
    EXPECT_EQ(wrongKey.Count(), 0);
}

TEST(ZulXMLBuffers, AFileIsParsedAgainOnlyWhenItsTimeOrSizeChanged)
{
    Folder f;
    const QString file = f.write("def.xml", "<v1/>", kMonday);
    TXMLBuffers cache;

    const auto first = cache.ParseXMLFile(file);
    EXPECT_EQ(cache.ParseXMLFile(file), first);

    struct Case
    {
        const char *what;
        const char *text;
        QDateTime modified;
        const char *root;
    };
    const Case cases[] = {
        {"saved anew, same size", "<v2/>", kMonday.addSecs(60), "v2"},
        {"replaced by an older file", "<v3/>", kMonday.addDays(-30), "v3"},
        {"same time, other size", "<v4-longer/>", kMonday.addDays(-30), "v4-longer"},
        {"same time and size", "<v5xxxxxxx/>", kMonday.addDays(-30), "v4-longer"},
    };
    for (const Case &c : cases) {
        f.write("def.xml", q(c.text), c.modified);
        EXPECT_EQ(rootName(cache.ParseXMLFile(file)), c.root) << c.what;
    }
    EXPECT_EQ(cache.Count(), 1);
    // The document handed out first is still whole.
    EXPECT_EQ(rootName(first), "v1");

    const auto held = cache.ParseXMLFile(file);
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(rootName(held), "v4-longer");
    EXPECT_NE(cache.ParseXMLFile(file), held);
}

TEST(ZulXMLBuffers, AFileThatNoLongerParsesIsReportedAndNotServedAgain)
{
    Folder f;
    const QString file = f.write("def.xml", "<ok/>", kMonday);
    TXMLBuffers cache;
    const auto good = cache.ParseXMLFile(file);

    f.write("def.xml", "<a><b>", kMonday.addSecs(60));
    const std::string expected =
        u8("Nieprawidłowy format pliku XML. [" + file + "]\r\n\r\nNiezamknięty element <b> (wiersz 1)");
    EXPECT_EQ(refusal(cache, file), expected);
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_EQ(refusal(cache, file), expected);
    EXPECT_EQ(rootName(good), "ok");

    f.write("def.xml", "<fixed/>", kMonday.addSecs(120));
    EXPECT_EQ(rootName(cache.ParseXMLFile(file)), "fixed");
}

TEST(ZulXMLBuffers, ParsedTextsArePooledOnlyOnRequest)
{
    TXMLBuffers cache;
    const auto pooled = cache.ParseXMLCode("<a/>", true);
    cache.ParseXMLCode("<a/>", true);
    const auto own = cache.ParseXMLCode("<b/>", false);
    EXPECT_EQ(rootName(pooled), "a");
    EXPECT_EQ(rootName(own), "b");
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_TRUE(own->FileName().isEmpty());

    try {
        cache.ParseXMLCode("<a><b>", true);
        FAIL() << "expected ZulError";
    } catch (const ZulError &e) {
        EXPECT_EQ(u8(e.message()), u8("Nieprawidłowy format pliku XML.\r\n\r\nNiezamknięty element <b> (wiersz 1)"));
    }
    EXPECT_EQ(cache.Count(), 2);
}

TEST(ZulXMLBuffers, ThreadsShareTheCacheWhileTheFileIsReplaced)
{
    Folder f;
    const QString file = f.write("def.xml", "<v><item n=\"1\"/></v>", kMonday);
    TXMLBuffers cache;
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};

    // Replaces the file as a whole each time, as an installer would, with a new time.
    std::thread writer([&] {
        for (int i = 1; i <= 100; ++i) {
            const QString next = f.write("next.xml", QStringLiteral("<v><item n=\"%1\"/></v>").arg(i),
                                         kMonday.addSecs(i));
            std::rename(QFile::encodeName(next).constData(), QFile::encodeName(file).constData());
        }
        stop = true;
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                const auto document = cache.ParseXMLFile(file);
                const IXMLNode *item = document ? document->DocumentElement()->FindNode("item") : nullptr;
                if (!item || item->getAttr("n", 0) < 1)
                    ++bad;
            }
        });
    }
    writer.join();
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(cache.Count(), 1);
}

TEST(ZulXMLBuffers, ParamsAndAttributesReadAsDefinitionsWriteThem)
{
    TXMLBuffers cache;
    const auto document = cache.ParseXMLCode(
        "<root>"
        "<param name=\"a\" value=\"1\"/>"
        "<param name=\"b\">tekst</param>"
        "<param name=\"c\" value=\"####\">z tekstu</param>"
        "<param name=\"d\"><![CDATA[<b>x</b>]]></param>"
        "<param name=\"A\" value=\"duże\"/>"
        "<other name=\"e\" value=\"no\"/>"
        "<param name=\"f\" value=\"[[i]]\"/>"
        "<e n=\"12\" h=\"$1F\" bad=\"12x\" br=\"[[b]]\"/>"
        "</root>",
        false);

    struct ParamCase
    {
        const char *name;
        const char *value;
    };
    const ParamCase params[] = {
        {"a", "1"},          {"b", "tekst"},        {"c", "z tekstu"}, {"d", "<b>x</b>"}, {"A", "duże"},
        {"e", "domyślna"},   {"", "domyślna"},      {"zz", "domyślna"}, {"f", "<i>"},
    };
    for (const ParamCase &c : params)
        EXPECT_EQ(u8(TXMLBuffers::GetUniParam(document.get(), q(c.name), q("domyślna"))), c.value) << c.name;
    EXPECT_EQ(u8(TXMLBuffers::GetUniParam(nullptr, "a", "x")), "x");

    const IXMLNode *e = document->DocumentElement()->FindNode("e");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(TXMLBuffers::GetAttr(e, "n", 5), 12);
    EXPECT_EQ(TXMLBuffers::GetAttr(e, "h", 5), 31);
    EXPECT_EQ(TXMLBuffers::GetAttr(e, "bad", 5), 5);
    EXPECT_EQ(TXMLBuffers::GetAttr(e, "missing", 5), 5);
    EXPECT_EQ(TXMLBuffers::GetAttr(nullptr, "n", 5), 5);
    EXPECT_EQ(u8(TXMLBuffers::GetAttr(e, "br", QString("d"))), "<b>");
    EXPECT_EQ(u8(TXMLBuffers::GetAttr(e, "missing", QString("[[x]]"))), "<x>");
    EXPECT_EQ(u8(TXMLBuffers::GetAttr(nullptr, "br", QString("[[x]]"))), "[[x]]");
}
