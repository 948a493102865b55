// The job queue in the service's own process: job intake, the file pool and the document
// pool on the service's SQLite database, printing on the simulated printer and on a Posnet
// test printer over TCP.
#include "service/uZulPrinter.h"

#include "tests/peers/PosnetPeer.h"
#include "database/ZulDatabases.h"
#include "database/ZulDbTimings.h"
#include "tests/database/ZulDbTestServers.h"
#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "tests/service/queue/ZulJobTablesTestDrop.h"
#include "tests/service/queue/ZulPowerCutFiles.h"
#include "tests/service/ZulServiceTestTree.h"
#include "service/queue/uZulExclusiveTransaction.h"
#include "service/queue/uZulJobIntake.h"
#include "service/queue/uZulPrinterTables.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <utility>

namespace {

using zultest::ServiceTest;
using Row = QMap<QString, QString>;

class JobQueue : public ServiceTest
{
protected:
    // A job file in the tree's "in" folder; answers its path.
    QString job(const QString &lName, const QByteArray &lContent)
    {
        const QString name = QStringLiteral("in/") + lName;
        fTree.write(name, lContent);
        return fTree.path(name);
    }
    // ParseFile of a job file written under lName.
    int32_t parse(TQamFiscalPrinter &lService, const QString &lName, const QByteArray &lContent,
                  const QString &lPrinter = {})
    {
        const QString file = job(lName, lContent);
        QString error;
        const int32_t id = lService.ParseFile(file, file, false, ZulJobSource::Folder, error, 0, lPrinter);
        fLastError = error;
        return id;
    }
    // Column names in small letters, as every server but Firebird gives them.
    static Row row(TQamFiscalPrinter &lService, const QString &lTable, int32_t lID)
    {
        Row lower;
        const Row found = lService.Database()
                              ->GetValuesDict(QStringLiteral("SELECT * FROM %1 WHERE id=%2").arg(lTable).arg(lID))
                              .value_or(Row());
        for (auto it = found.begin(); it != found.end(); ++it)
            lower[it.key().toLower()] = it.value();
        return lower;
    }
    static std::vector<Row> documents(TQamFiscalPrinter &lService) { return documentRows(lService); }
    // Stores one document through the intake and the file pool; answers its row id.
    int32_t queue(TQamFiscalPrinter &lService, const QByteArray &lReceipt)
    {
        const int32_t job = parse(lService, QStringLiteral("doc%1.xml").arg(++fJobs), "<root><receipts>" + lReceipt + "</receipts></root>");
        EXPECT_GT(job, 0) << qPrintable(fLastError);
        EXPECT_TRUE(lService.RunFiscalPool(job));
        return lService.Database()->GetValueI(QStringLiteral("SELECT max(id) FROM zul_receipts"), 0);
    }
    // Stores one waiting document as another program sharing the database would; answers its row id.
    static int32_t storedElsewhere(TQamFiscalPrinter &lService, const QByteArray &lReceipt)
    {
        TQamDatabase &db = *lService.Database();
        EXPECT_GT(db.ExecSQL(QStringLiteral("INSERT INTO zul_receipts (pstatus, ptype, premoteid, pdata) "
                                            "VALUES (0, 1, 'R9', '<root><receipts>%1</receipts></root>')")
                                 .arg(QString::fromUtf8(lReceipt))),
                  0);
        return db.GetValueI(QStringLiteral("SELECT max(id) FROM zul_receipts"), 0);
    }
    QString mainLog() const { return fTree.read(fTree.logFile("logsA-")); }

    QString fLastError;
    int fJobs = 0;
};

const QByteArray kSimulated = "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\nDefault=1\r\n"
                              "[FiscalPrinter2]\r\nName=kasa2\r\nProtocol=simulation\r\n";
const QByteArray kOneReceipt =
    "<root><receipts><receipt id=\"R1\"><item name=\"Chleb\" price=\"4.50\"/></receipt></receipts></root>";

// ---- Intake ---------------------------------------------------------------------------------

TEST_F(JobQueue, AcceptedJobIsStoredAsOneWaitingRowWithItsDigest)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    const int32_t id = parse(service, "a.xml", kOneReceipt, "kasa2");
    ASSERT_GT(id, 0) << qPrintable(fLastError);
    const Row stored = row(service, "zul_data", id);
    EXPECT_EQ(stored["pfilename"], fTree.path("in/a.xml"));
    EXPECT_EQ(stored["pstatus"], "0");
    EXPECT_EQ(stored["psource"], "4");
    EXPECT_EQ(stored["pprintername"], "kasa2");
    EXPECT_EQ(stored["pmd5"], "F747CF94AA1911F0375A21B66C38202B");
    EXPECT_EQ(stored["pkind"], QString::number(ZulJobKind::Document));
    EXPECT_TRUE(stored["pdata"].startsWith(kOneReceipt));
}

TEST_F(JobQueue, RefusedJobsAnswerTheirCodeAndAreStoredAsFailedAndLogged)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    struct Case
    {
        const char *name;
        QByteArray content;
        int32_t answer;
        const char *error;  // the start of Err
    };
    const Case cases[] = {
        {"bad.xml", "<root><receipts>", ZulIntakeError::BadXml, "XML Parser Error: "},
        {"empty.xml", "   ", ZulIntakeError::NoRootElement, "XML Parser Error: Nieprawidłowa struktura pliku!"},
        {"other.xml", "<other><receipts><receipt>x</receipt></receipts></other>", ZulIntakeError::UnknownFormat,
         "XML Parser Error: Nierozpoznany format pliku XML!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(service, c.name, c.content), c.answer);
        EXPECT_TRUE(fLastError.startsWith(QString::fromUtf8(c.error))) << qPrintable(fLastError);
        const int32_t stored = service.Database()->GetValueI("SELECT max(id) FROM zul_data", 0);
        const Row failed = row(service, "zul_data", stored);
        EXPECT_EQ(failed["pfilename"], fTree.path(QStringLiteral("in/") + c.name));
        EXPECT_EQ(failed["pstatus"], QString::number(ZulJobStatus::Failed));
        EXPECT_EQ(failed["perrorcode"], QString::number(c.answer));
        EXPECT_TRUE(mainLog().contains(QStringLiteral(" *** Odrzucono plik: ") + fTree.path(QStringLiteral("in/") + c.name)));
    }
    QString error;
    EXPECT_EQ(service.ParseFile("/nonexistent/x.xml", "x.xml", false, 4, error, 0, {}), ZulIntakeError::FileNotFound);
    EXPECT_EQ(error, "File [/nonexistent/x.xml] not found!");
    const QByteArray huge = "<root><receipts><receipt>" + QByteArray(ZulMaxJobBytes, ' ') + "x</receipt></receipts></root>";
    EXPECT_EQ(parse(service, "huge.xml", huge), ZulIntakeError::TooLarge);
    EXPECT_TRUE(fLastError.contains("jest za duży")) << qPrintable(fLastError);
}

// The jobs of one poll handed on together are stored by one commit: each is answered as
// TakeJob answers it, and once the sink put them on the disk a power cut keeps every one.
TEST_F(JobQueue, JobsHandedOnTogetherAreAnsweredEachAndAreOnTheDiskTogether)
{
    zultest::PowerCutFiles::Install();
    TQamFiscalPrinter &service = startOn(kSimulated);
    TZulJobIntake &intake = service.JobIntake();
    const std::vector<TZulJobFile> jobs = {{job("a.xml", kOneReceipt), "a.xml", "kasa2", ZulJobSource::Folder},
                                           {job("bad.xml", "<root><receipts>"), "bad.xml", {}, ZulJobSource::Folder},
                                           {fTree.path("in/missing.xml"), "missing.xml", {}, ZulJobSource::Folder},
                                           {job("none.xml", "<root/>"), "none.xml", {}, ZulJobSource::Folder},
                                           {job("c.xml", kOneReceipt), "c.xml", {}, ZulJobSource::Folder}};
    const std::vector<TZulJobTaken> taken = intake.TakeJobs(jobs);
    ASSERT_EQ(taken.size(), jobs.size());
    for (const TZulJobTaken &answer : taken)
        EXPECT_FALSE(answer.Raised);
    EXPECT_GT(taken[0].Answer, 0);
    EXPECT_EQ(taken[1].Answer, ZulIntakeError::BadXml);
    EXPECT_TRUE(taken[1].Error.startsWith("XML Parser Error: ")) << qPrintable(taken[1].Error);
    EXPECT_EQ(taken[2].Answer, ZulIntakeError::FileNotFound);
    EXPECT_EQ(taken[3].Answer, 0);
    EXPECT_GT(taken[4].Answer, taken[0].Answer);
    intake.SyncToDisk();

    const QString copy = fTree.path("cut.dat");
    ASSERT_TRUE(zultest::PowerCutFiles::CopyAfterPowerCut(fTree.dataFolder() + QStringLiteral("database.dat"), copy));
    const auto cut = TQamDatabase::CreateByLinkText(copy);
    const auto statusIn = [&](int32_t lID) {
        return cut->GetValueI(QStringLiteral("SELECT pstatus FROM zul_data WHERE id=%1").arg(lID), -1);
    };
    EXPECT_EQ(statusIn(taken[0].Answer), ZulJobStatus::Accepted);
    EXPECT_EQ(statusIn(taken[4].Answer), ZulJobStatus::Accepted);
    EXPECT_EQ(cut->GetValueI(QStringLiteral("SELECT count(*) FROM zul_data WHERE pstatus=%1").arg(ZulJobStatus::Failed), -1),
              2);
    EXPECT_EQ(row(service, "zul_data", taken[0].Answer)["pprintername"], "kasa2");
    // The trees parsed by the intake are the ones split.
    ASSERT_TRUE(service.RunFiscalPool(0));
    EXPECT_EQ(documents(service).size(), 2u);
}

// A statement that undoes the poll's transaction (as SQLite does on a full disk) stores none
// of its jobs: every one raises, so its channel keeps its file, and none stands alone in the
// database to be taken a second time.
TEST_F(JobQueue, JobsHandedOnTogetherAreStoredAllOrNone)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    ASSERT_GT(service.Database()->ExecSQL(QStringLiteral("CREATE TRIGGER undo BEFORE INSERT ON zul_data WHEN "
                                                         "NEW.pfilename='b.xml' BEGIN SELECT RAISE(ROLLBACK, 'pełny dysk'); END")),
              -1);
    std::vector<TZulJobFile> jobs;
    for (const char *name : {"a.xml", "b.xml", "c.xml"})
        jobs.push_back({job(name, kOneReceipt), QString::fromLatin1(name), {}, ZulJobSource::Folder});
    const std::vector<TZulJobTaken> taken = service.JobIntake().TakeJobs(jobs);
    ASSERT_EQ(taken.size(), jobs.size());
    for (const TZulJobTaken &answer : taken)
        EXPECT_TRUE(answer.Raised);
    EXPECT_EQ(service.Database()->GetValueI(QStringLiteral("SELECT count(*) FROM zul_data"), -1), 0);
}

// A job transaction that cannot begin (another program holds the write lock past the busy
// timeout) raises and leaves the connection to the other threads.
TEST(JobTransaction, OneThatCannotBeginLeavesTheConnectionFree)
{
    const int32_t busyMs = DatabaseTimings().SQLiteBusyTimeoutMs;
    DatabaseTimings().SQLiteBusyTimeoutMs = 0;
    const auto restore = qScopeGuard([busyMs] { DatabaseTimings().SQLiteBusyTimeoutMs = busyMs; });
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("jobs.db"));
    const auto db = TQamDatabase::CreateSQLite(file, QString());
    db->ExecSQLInline(QStringLiteral("CREATE TABLE t (a INT)"));
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
    const auto closeOther = qScopeGuard([other] { sqlite3_close(other); });
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    EXPECT_THROW(TZulExclusiveTransaction transaction(*db), ZulError);

    std::promise<void> taken;
    std::future<void> done = taken.get_future();
    std::thread user([&] {
        db->SetBlock(true);
        db->SetBlock(false);
        taken.set_value();
    });
    const bool free = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!free)
        db->SetBlock(false);  // lets the waiting thread end
    user.join();
    EXPECT_TRUE(free);
}

// The service's SQLite log is written again from its start once it holds a few hundred pages,
// so the flushes of the queue's promises mostly rewrite the log rather than lengthen it.
TEST_F(JobQueue, TheDatabaseLogIsWrittenAgainFromItsStartBeforeItGrowsLong)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    constexpr int kCommits = 300;  // two pages each: the row's and the table's key counter
    for (int i = 0; i < kCommits; ++i)
        ASSERT_GT(service.Database()->ExecSQL(QStringLiteral("INSERT INTO zul_history (pstatus) VALUES (%1)").arg(i)), 0);
    constexpr qint64 kFrameBytes = 4096 + 24;
    EXPECT_LT(QFileInfo(fTree.dataFolder() + QStringLiteral("database.dat-wal")).size(), kCommits * kFrameBytes);
}

TEST_F(JobQueue, RootInCapitalsIsAcceptedAndAJobWithoutAFirstDocumentStoresNothing)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    EXPECT_GT(parse(service, "caps.XML", "<ROOT><receipts><receipt><item name=\"x\"/></receipt></receipts></ROOT>"), 0);
    const int32_t before = service.Database()->CountSQL("SELECT count(*) FROM zul_data");
    EXPECT_EQ(parse(service, "none.xml", "<root><receipts><receipt id=\"1\"></receipt></receipts></root>"), 0);
    EXPECT_EQ(parse(service, "norec.xml", "<root><other/></root>"), 0);
    EXPECT_EQ(service.Database()->CountSQL("SELECT count(*) FROM zul_data"), before);
}

// ---- Filter scripts --------------------------------------------------------------------------

class JobFilters : public JobQueue
{
protected:
    // A module declaring lFilters (filter elements) with the scripts beside it.
    void declare(const QByteArray &lFilters, const std::vector<std::pair<const char *, QByteArray>> &lScripts)
    {
        fTree.write(QStringLiteral("bin/modules/filtry/filtry.xml"),
                    "<module name=\"sklep\"><filters>" + lFilters + "</filters></module>");
        for (const auto &[name, text] : lScripts)
            fTree.write(QStringLiteral("bin/modules/filtry/") + QString::fromLatin1(name), text);
    }
    QString stored(TQamFiscalPrinter &lService, int32_t lID) { return row(lService, "zul_data", lID)["pdata"]; }
};

TEST_F(JobFilters, FiltersConvertJobsOrTakeNothingAndTheFirstAnswerWins)
{
    declare("<filter name=\"cisza\" type=\"xml\" src=\"cisza.pas\"/>"
            "<filter name=\"nazwy\" type=\"xml\" src=\"nazwy.pas\"/>"
            "<filter name=\"tekst\" type=\"file\" src=\"tekst.pas\"/>",
            {{"cisza.pas", "function fOnConvert(lFile, lText: string): string; begin Result := ''; end;"},
             {"nazwy.pas", "function fOnConvert(lFile, lText: string): string;\n"
                           "begin if Pos('Pomiń', lText) > 0 then Result := '@false'\n"
                           "else Result := StringReplace(lText, 'Chleb', 'Bułka', [rfReplaceAll]); end;"},
             {"tekst.pas", "function fOnParseFile(lFile, lOrg, lPrinter: string): string;\n"
                           "begin Result := '<root><receipts><receipt id=\"T1\" printer=\"' + lPrinter + '\">"
                           "<item name=\"' + Trim(TZulUtils.LoadTextFromFile(lFile)) + '\"/></receipt></receipts></root>'; end;"}});
    TQamFiscalPrinter &service = startOn(kSimulated);

    const int32_t converted = parse(service, "a.xml", kOneReceipt);
    ASSERT_GT(converted, 0) << qPrintable(fLastError);
    EXPECT_EQ(stored(service, converted),
              "<root><receipts><receipt id=\"R1\"><item name=\"Bułka\" price=\"4.50\"/></receipt></receipts></root>");

    const int32_t before = service.Database()->CountSQL("SELECT count(*) FROM zul_data");
    EXPECT_EQ(parse(service, "b.xml", "<root><receipts><receipt><item name=\"Pomiń\"/></receipt></receipts></root>"), 0);
    EXPECT_EQ(service.Database()->CountSQL("SELECT count(*) FROM zul_data"), before);

    const int32_t text = parse(service, "c.txt", "Masło\r\n", "kasa2");
    ASSERT_GT(text, 0) << qPrintable(fLastError);
    EXPECT_EQ(stored(service, text),
              "<root><receipts><receipt id=\"T1\" printer=\"kasa2\"><item name=\"Masło\"/></receipt></receipts></root>");
}

// A filter that rewrites the job file and gives no answer of its own leaves the file's new
// text to be taken; the digest is that of the file as it came.
TEST_F(JobFilters, AFilterThatRewritesTheFileWithoutAnsweringHasTheNewTextTaken)
{
    declare("<filter name=\"zapis\" type=\"xml\" src=\"zapis.pas\"/>",
            {{"zapis.pas", "function fOnConvert(lFile, lText: string): string;\n"
                           "begin TZulUtils.SaveTextToUTF8File(StringReplace(lText, 'Chleb', 'Bułka', [rfReplaceAll]), "
                           "lFile); Result := ''; end;"}});
    TQamFiscalPrinter &service = startOn(kSimulated);
    const int32_t id = parse(service, "a.xml", kOneReceipt);
    ASSERT_GT(id, 0) << qPrintable(fLastError);
    EXPECT_EQ(stored(service, id),
              "<root><receipts><receipt id=\"R1\"><item name=\"Bułka\" price=\"4.50\"/></receipt></receipts></root>");
    EXPECT_EQ(row(service, "zul_data", id)["pmd5"], "F747CF94AA1911F0375A21B66C38202B");
    ASSERT_TRUE(service.RunFiscalPool(id));
    EXPECT_EQ(documents(service).at(0)["pdata"],
              "<root><receipts><receipt id=\"R1\"><item name=\"Bułka\" price=\"4.50\"/></receipt></receipts></root>");
}

TEST_F(JobFilters, AFilterThatCannotRunRefusesTheJobWithItsReasonAndTheNextJobPasses)
{
    struct Case
    {
        const char *script;   // the "xml" filter's script; null: its file is missing
        const char *reason;   // in Err, after "Filtr sklep.f (f.pas)"
    };
    const Case cases[] = {
        {nullptr, ": nie odnaleziono pliku skryptu."},
        {"function fOnConvert(a, b: string): string; begin Result := a +; end;", ": CodeCompileError:"},
        {"function fOnConvert(a, b: string): string; begin raise Exception.Create('zły plik'); end;", "zły plik"},
        {"function fOnConvert(a, b: string): string; begin while true do; end;", " przekroczył limit czasu 0.2 s."},
        {"var i: integer; begin while true do i := i + 1; end.", " przekroczył limit czasu 0.2 s."},
    };
    declare("<filter name=\"f\" type=\"xml\" src=\"f.pas\" timeout=\"0.2\"/>", {});
    TQamFiscalPrinter &service = startOn(kSimulated);
    const QString script = fTree.path(QStringLiteral("bin/modules/filtry/f.pas"));
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        QFile::remove(script);
        if (c.script)
            fTree.write(QStringLiteral("bin/modules/filtry/f.pas"), c.script);
        const QString name = QStringLiteral("bad%1.xml").arg(++n);
        EXPECT_EQ(parse(service, name, kOneReceipt), ZulIntakeError::FilterRefused);
        EXPECT_TRUE(fLastError.startsWith(QStringLiteral("Filtr sklep.f (f.pas)"))) << qPrintable(fLastError);
        EXPECT_TRUE(fLastError.contains(QString::fromUtf8(c.reason))) << qPrintable(fLastError);
        const int32_t id = service.Database()->GetValueI("SELECT max(id) FROM zul_data", 0);
        EXPECT_EQ(row(service, "zul_data", id)["pstatus"], QString::number(ZulJobStatus::Failed));
        EXPECT_EQ(row(service, "zul_data", id)["perrorstr"], fLastError);
        EXPECT_TRUE(mainLog().contains(QStringLiteral(" *** Odrzucono plik: ") + fTree.path(QStringLiteral("in/") + name)));
    }
    fTree.write(QStringLiteral("bin/modules/filtry/f.pas"),
                "function fOnConvert(a, b: string): string; begin Result := b; end;");
    EXPECT_GT(parse(service, "good.xml", kOneReceipt), 0) << qPrintable(fLastError);
}

TEST_F(JobFilters, AFolderFilterNamesFurtherFilesAndAFailingOneNamesNone)
{
    declare("<filter name=\"katalog\" type=\"folder\" src=\"katalog.pas\"/>",
            {{"katalog.pas", "function fOnFolder(lFolder: string): string;\n"
                             "begin if Pos('zly', lFolder) > 0 then raise Exception.Create('x');\n"
                             "Result := lFolder + '/a.dat' + #13#10 + lFolder + '/b.dat'; end;"}});
    TQamFiscalPrinter &service = startOn(kSimulated);
    const QString folder = fTree.path(QStringLiteral("in"));
    QDir().mkpath(folder);
    QString answer;
    EXPECT_TRUE(service.FilterFiles(folder, folder, answer, QStringLiteral("folder"), QString()));
    EXPECT_EQ(answer, folder + "/a.dat\r\n" + folder + "/b.dat");
    EXPECT_FALSE(service.FilterFiles(folder + "/none", folder, answer, QStringLiteral("folder"), QString()));
    EXPECT_EQ(answer, "");
    QDir().mkpath(fTree.path(QStringLiteral("zly")));
    EXPECT_THROW(service.FilterFiles(fTree.path(QStringLiteral("zly")), {}, answer, QStringLiteral("folder"), {}),
                 ZulError);
}

TEST_F(JobQueue, TheFileSwitchHandsItsJobToTheIntakeAndSplitsItAtOnce)
{
    const QString file = job("switch.xml", kOneReceipt);
    fTree.writeConfig(kSimulated);
    TQamFiscalPrinter &service = start({QStringLiteral("/file"), file});
    EXPECT_FALSE(service.CONFIG().fFolderMonitor);
    service.RunGUI(nullptr);
    const Row stored = row(service, "zul_data", 1);
    EXPECT_EQ(stored["pfilename"], file);
    EXPECT_EQ(stored["psource"], QString::number(ZulJobSource::FileSwitch));
    EXPECT_EQ(stored["pstatus"], QString::number(ZulJobStatus::Done));
    EXPECT_EQ(documents(service).size(), 1u);
}

// ---- The file pool --------------------------------------------------------------------------

TEST_F(JobQueue, FilePoolSplitsAJobIntoOneWaitingDocumentPerReceiptWithContent)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    const int32_t id = parse(service, "split.xml",
                             "<root><receipts>"
                             "<receipt id=\"A1\" step=\"2\"><item name=\"Chleb\" price=\"4.50\"/></receipt>"
                             "<receipt id=\"A0\">  </receipt>"
                             "</receipts><receipts>"
                             "<receipt id=\"A2\" type=\"INVOICE\" printer=\"kasa1\"><item name=\"Masło\"/></receipt>"
                             "<receipt type=\"paragon\"><command name=\"PRINTER_INFO\"/></receipt>"
                             "</receipts></root>",
                             "kasa2");
    ASSERT_TRUE(service.RunFiscalPool(0));
    EXPECT_EQ(row(service, "zul_data", id)["pstatus"], QString::number(ZulJobStatus::Done));
    const std::vector<Row> docs = documents(service);
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0]["pdata"],
              "<root><receipts><receipt id=\"A1\" step=\"2\"><item name=\"Chleb\" price=\"4.50\"/></receipt></receipts></root>");
    const struct
    {
        const char *remoteId, *step, *type, *printer;
    } expected[] = {{"A1", "2", "1", "kasa2"}, {"A2", "1", "2", "kasa1"}, {"", "1", "0", "kasa2"}};
    for (size_t i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(docs[i]["premoteid"], expected[i].remoteId);
        EXPECT_EQ(docs[i]["premotestep"], expected[i].step);
        EXPECT_EQ(docs[i]["ptype"], expected[i].type);
        EXPECT_EQ(docs[i]["pprinter"], expected[i].printer);
        EXPECT_EQ(docs[i]["pstatus"], "0");
        EXPECT_EQ(docs[i]["iddoc"], QString::number(id));
    }
}

// The pool splits the text the row holds when it runs, also when it changed after the intake.
TEST_F(JobQueue, FilePoolSplitsTheStoredTextAsItIsWhenThePoolRuns)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    const int32_t changed = parse(service, "changed.xml", kOneReceipt);
    const int32_t kept = parse(service, "kept.xml",
                               "<root><receipts><receipt id=\"K1\"><item name=\"Kawa\"/></receipt></receipts></root>");
    ASSERT_GT(changed, 0) << qPrintable(fLastError);
    ASSERT_GT(kept, 0) << qPrintable(fLastError);
    ASSERT_GT(service.Database()->ExecSQL(QStringLiteral("UPDATE zul_data SET pdata='<root><receipts><receipt "
                                                         "id=\"N1\"><item name=\"Nowy\"/></receipt></receipts></root>' "
                                                         "WHERE id=%1")
                                              .arg(changed)),
              -1);
    ASSERT_TRUE(service.RunFiscalPool(0));
    const std::vector<Row> docs = documents(service);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0]["pdata"], "<root><receipts><receipt id=\"N1\"><item name=\"Nowy\"/></receipt></receipts></root>");
    EXPECT_EQ(docs[0]["iddoc"], QString::number(changed));
    EXPECT_EQ(docs[1]["premoteid"], "K1");
    EXPECT_EQ(docs[1]["iddoc"], QString::number(kept));
}

TEST_F(JobQueue, ADuplicateDocumentIsKeptAsFailedAndFailsItsJobVisibly)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    const QByteArray first = "<root><receipts><receipt id=\"D1\"><item name=\"Stary\"/></receipt></receipts></root>";
    const QByteArray corrected = "<root><receipts><receipt id=\"D1\"><item name=\"Nowy\"/></receipt>"
                                 "<receipt id=\"D2\"><item name=\"Inny\"/></receipt></receipts></root>";
    const int32_t job1 = parse(service, "d1.xml", first);
    const int32_t job2 = parse(service, "d2.xml", corrected);
    ASSERT_TRUE(service.RunFiscalPool(0));
    EXPECT_EQ(row(service, "zul_data", job1)["pstatus"], "2");
    const Row failedJob = row(service, "zul_data", job2);
    EXPECT_EQ(failedJob["pstatus"], "3");
    EXPECT_EQ(failedJob["perrorcode"], "-505");
    EXPECT_EQ(failedJob["perrorstr"], "Dokument o tym numerze ID już istnieje!");
    const std::vector<Row> docs = documents(service);
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0]["pstatus"], "0");
    EXPECT_EQ(docs[1]["pstatus"], QString::number(ZulDocumentStatus::Failed));
    EXPECT_EQ(docs[1]["perrorcode"], "-505");
    EXPECT_TRUE(docs[1]["pdata"].contains("Nowy"));
    EXPECT_EQ(docs[2]["pstatus"], "0");  // the job's other document prints
    EXPECT_TRUE(mainLog().contains(" *** XML ::: Dokument o tym numerze ID (D1) już istnieje! Wydruk pominięty."));
}

TEST_F(JobQueue, ATextJobIsStoredUncheckedAndFailsInThePool)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    const int32_t id = parse(service, "plain.txt", "zwykły tekst");
    ASSERT_GT(id, 0);
    ASSERT_TRUE(service.RunFiscalPool(id));
    const Row failed = row(service, "zul_data", id);
    EXPECT_EQ(failed["pstatus"], "3");
    EXPECT_EQ(failed["perrorcode"], "-501");
    EXPECT_EQ(failed["perrorstr"], "Nieprawidłowa struktura pliku!");
}

TEST_F(JobQueue, CommandScriptRunsOnItsPrinterAndWritesTheAnswersAfterTheLastClear)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    const auto kasa1 = service.FindPrinter("kasa1");
    const auto kasa2 = service.FindPrinter("kasa2");
    QStringList ran;
    service.setCommandRunner([&](TZulCommandSession &lSession, QStringList &lAnswers, const QString &lLine) {
        ran.append(lLine);
        EXPECT_EQ(lSession.Printer(), kasa2) << qPrintable(lLine);
        EXPECT_EQ(service.Printer(), kasa1) << qPrintable(lLine);
        EXPECT_EQ(lSession.Source(), ZulJobSource::Folder);
        lAnswers.append("+OK#" + lLine);
        return lLine == "BREAK";
    });
    const int32_t id = parse(service, "s.in",
                             "  PRINTER_INFO \r\n#CLEARRESULTS\r\nGETDATE\r\n\r\nEXECUTE\r\nBREAK\r\nNEVER\r\n", "kasa2");
    ASSERT_TRUE(service.RunFiscalPool(id));
    EXPECT_EQ(ran, (QStringList{"PRINTER_INFO", "GETDATE", "BREAK", "ROLLBACK"}));
    EXPECT_EQ(fTree.read(fTree.path("in/s.out")), "+OK#GETDATE\r\n+OK#BREAK\r\n+OK#ROLLBACK\r\n");
    EXPECT_EQ(row(service, "zul_data", id)["pstatus"], "2");
    EXPECT_EQ(row(service, "zul_data", id)["pkind"], QString::number(ZulJobKind::Script));
}

// The file pool runs a stored job as the kind stored with it, whatever its name or text
// suggests.
TEST_F(JobQueue, TheFilePoolRunsAStoredJobAsItsStoredKind)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    QStringList ran;
    service.setCommandRunner([&](TZulCommandSession &, QStringList &, const QString &lLine) {
        ran.append(lLine);
        return false;
    });
    const QString document = "<root><receipts><receipt><item name=\"x\"/></receipt></receipts></root>";
    TQamDatabase &db = *service.Database();
    for (const auto &[kind, name] : {std::pair{ZulJobKind::Script, "in/a.xml"}, {ZulJobKind::Document, "in/b.in"}})
        db.ExecSQL(QStringLiteral("INSERT INTO zul_data (pstatus, pkind, pfilename, pdata) VALUES (0, %1, '%2', '%3')")
                       .arg(kind)
                       .arg(fTree.path(name), document));
    ASSERT_TRUE(service.RunFiscalPool(0));
    EXPECT_EQ(ran, QStringList{document});
    EXPECT_EQ(row(service, "zul_data", 1)["pstatus"], QString::number(ZulJobStatus::Done));
    EXPECT_EQ(row(service, "zul_data", 2)["pstatus"], QString::number(ZulJobStatus::Done));
    const std::vector<Row> docs = documents(service);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0]["iddoc"], "2");
}

TEST_F(JobQueue, CommandScriptAnswersACommandTheLanguageDoesNotKnowAsUnknown)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    const int32_t id = parse(service, "u.in", "; komentarz\r\n#printer_info#x\r\nEXECUTE\r\n");
    ASSERT_TRUE(service.RunFiscalPool(id));
    EXPECT_EQ(fTree.read(fTree.path("in/u.out")), "+ERR#1#Nierozponana komenda: PRINTER_INFO\r\n");
}

TEST_F(JobQueue, ASecondFilePoolRunWhileOneRunsAnswersFalseAtOnce)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    const int32_t id = parse(service, "slow.in", "WAIT\r\nEXECUTE\r\n");
    zultest::HeldFilePoolRun first(service);
    EXPECT_FALSE(service.RunFiscalPool(0));
    EXPECT_EQ(row(service, "zul_data", id)["pstatus"], "1");
    EXPECT_TRUE(first.Release());
    EXPECT_EQ(row(service, "zul_data", id)["pstatus"], "2");
}

// The jobs of one run share a transaction: a job whose second document the database refuses
// fails alone and leaves none of its documents behind, and the jobs around it are split.
TEST_F(JobQueue, AJobTheDatabaseRefusesFailsAloneAndLeavesNoneOfItsDocuments)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    ASSERT_GT(service.Database()->ExecSQL(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON zul_receipts WHEN "
                                                         "NEW.premoteid='BAD' BEGIN SELECT RAISE(ABORT, 'odmowa'); END")),
              -1);
    const int32_t before = parse(service, "a.xml", "<root><receipts><receipt id=\"A1\"><item name=\"x\"/></receipt></receipts></root>");
    const int32_t refused = parse(service, "b.xml",
                                  "<root><receipts><receipt id=\"B1\"><item name=\"x\"/></receipt>"
                                  "<receipt id=\"BAD\"><item name=\"x\"/></receipt></receipts></root>");
    const int32_t after = parse(service, "c.xml", "<root><receipts><receipt id=\"C1\"><item name=\"x\"/></receipt></receipts></root>");
    ASSERT_TRUE(service.RunFiscalPool(0));
    EXPECT_EQ(row(service, "zul_data", before)["pstatus"], QString::number(ZulJobStatus::Done));
    EXPECT_EQ(row(service, "zul_data", after)["pstatus"], QString::number(ZulJobStatus::Done));
    const Row failed = row(service, "zul_data", refused);
    EXPECT_EQ(failed["pstatus"], QString::number(ZulJobStatus::Failed));
    EXPECT_EQ(failed["perrorcode"], QString::number(ZulJobError::Processing));
    EXPECT_TRUE(failed["perrorstr"].startsWith(ZulJobError::ProcessingText)) << qPrintable(failed["perrorstr"]);
    QStringList split;
    for (const Row &doc : documents(service))
        split.append(doc["premoteid"]);
    EXPECT_EQ(split, (QStringList{"A1", "C1"}));
}

// Another program sharing the database stores a job while this one's pools have nothing to
// do: their next polls still find it, split it and print it.
TEST_F(JobQueue, AJobAnotherProgramStoresWhileThePoolsIdleIsSplitAndPrinted)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    for (int poll = 0; poll < 2; ++poll) {
        ASSERT_TRUE(service.RunFiscalPool(0));
        ASSERT_TRUE(service.RunPool(0, false));
    }
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(fTree.dataFolder() + QStringLiteral("database.dat")).constData(), &other),
              SQLITE_OK);
    const QByteArray insert = QStringLiteral("INSERT INTO zul_data (pstatus, pkind, psource, pfilename, pdata) "
                                             "VALUES (%1, %2, 0, 'other.xml', '%3')")
                                  .arg(ZulJobStatus::Accepted)
                                  .arg(ZulJobKind::Document)
                                  .arg(QString::fromUtf8(kOneReceipt))
                                  .toUtf8();
    EXPECT_EQ(sqlite3_exec(other, insert.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    ASSERT_TRUE(service.RunFiscalPool(0));
    ASSERT_TRUE(service.RunPool(0, false));
    const std::vector<Row> printed = documents(service);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0]["premoteid"], "R1");
    EXPECT_EQ(printed[0]["pstatus"], "2");
}

// ---- The document pool on the simulated printer ---------------------------------------------

TEST_F(JobQueue, PrintsADocumentStoresItsNumbersAndTheAnswersOfItsCommands)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    const auto kasa1 = service.FindPrinter("kasa1");
    const auto kasa2 = service.FindPrinter("kasa2");
    service.setCommandRunner([&](TZulCommandSession &lSession, QStringList &lAnswers, const QString &lLine) {
        lAnswers.append(QStringLiteral("+OK#%1#%2").arg(lLine).arg(lSession.Source()));
        // The document's commands address its printer; the application's stays as it was.
        EXPECT_EQ(lSession.Printer(), kasa2);
        EXPECT_EQ(service.Printer(), kasa1);
        return false;
    });
    const int32_t id = queue(service, "<receipt id=\"P1\" printer=\"kasa2\"><item name=\"Chleb\" price=\"4.50\"/>"
                                      "<command name=\"A\"/><command name=\"CLEARRESULTS\"/><command name=\"B\"/>"
                                      "<command name=\"EXECUTE\"/></receipt>");
    ASSERT_TRUE(service.RunPool(0, false));
    const Row printed = row(service, "zul_receipts", id);
    EXPECT_EQ(printed["pstatus"], "2");
    EXPECT_EQ(printed["perrorcode"], "0");
    EXPECT_EQ(printed["pcmdres"], "+OK#B#-1");
    EXPECT_EQ(printed["pprinter"], "kasa2");
    EXPECT_EQ(printed["pridn"], "1");
    EXPECT_TRUE(printed["prnodoc"].startsWith("1/")) << qPrintable(printed["prnodoc"]);
    EXPECT_FALSE(printed["pprintdate"].isEmpty());
    // The current printer is the one it was before the document.
    EXPECT_EQ(service.getActualPrinterName(), "kasa1");

    // Asked for by its id, a printed document prints again.
    ASSERT_TRUE(service.RunPool(id, false));
    EXPECT_EQ(row(service, "zul_receipts", id)["pridn"], "2");
}

TEST_F(JobQueue, CommandsOnlyDocumentEndsPrintedWithoutNumbers)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    const int32_t id = queue(service, "<receipt><command name=\"PRINTER_INFO\"/></receipt>");
    ASSERT_TRUE(service.RunPool(0, false));
    const Row done = row(service, "zul_receipts", id);
    EXPECT_EQ(done["pstatus"], "2");
    EXPECT_EQ(done["prnodoc"], "---");
    EXPECT_EQ(done["pridn"], "0");
    EXPECT_EQ(done["pcmdres"], "+ERR#1#Nierozponana komenda: PRINTER_INFO");
}

TEST_F(JobQueue, DocumentsThatCannotPrintGetTheirOutcomeAndPauseThePoolOnlyForMissingDevices)
{
    struct Case
    {
        const char *what;
        QByteArray receipt;
        bool noProbeOnError;
        int32_t status;
        int32_t code;
        const char *text;
        bool paused;
        const char *pauseLine;  // the main log's line of the pause; none without a pause
    };
    const Case cases[] = {
        {"no printer of that name", "<receipt printer=\"brak\"><item name=\"x\"/></receipt>", false,
         ZulDocumentStatus::Retry, -400, "Nie odnaleziono drukarki:brak", true,
         "Błąd: Nie odnaleziono drukarki:brak / Wstrzymuję przetwarzanie kolejki!"},
        {"the same under NoProbeOnError", "<receipt printer=\"brak\"><item name=\"x\"/></receipt>", true,
         ZulDocumentStatus::Failed, -400, "Nie odnaleziono drukarki:brak", true,
         "Błąd: Nie odnaleziono drukarki:brak / Wstrzymuję przetwarzanie kolejki!"},
        {"a page document without page printers", "<receipt type=\"document\"><file>x</file></receipt>", false,
         ZulDocumentStatus::Retry, -400, "Nie odnaleziono drukarki:", true,
         "Błąd: Nie odnaleziono drukarki: / Wstrzymuję przetwarzanie kolejki!"},
        {"an unknown type with items", "<receipt type=\"paragon\"><item name=\"x\"/></receipt>", false,
         ZulDocumentStatus::Failed, -404, "Nierozpoznany typ dokumentu", false, nullptr},
        {"a card payment on a terminal", "<receipt card=\"20.00\" terminal=\"true\"><item name=\"x\"/></receipt>",
         false, ZulDocumentStatus::Retry, -450, "Brak zainicjowanego terminala płatniczego!", true,
         "Błąd: Brak zainicjowanego terminala płatniczego! / Wstrzymuję przetwarzanie kolejki!"},
        {"the whole total by card without a terminal",
         "<receipt card=\"-1\" terminal=\"true\"><item name=\"x\" price=\"3\"/></receipt>", false,
         ZulDocumentStatus::Retry, -450, "Brak zainicjowanego terminala płatniczego!", true,
         "Błąd: Brak zainicjowanego terminala płatniczego! / Wstrzymuję przetwarzanie kolejki!"},
        // Stored by another program: the intake refuses such a job whole.
        {"an unreadable amount", "<receipt id=\"R9\"><item name=\"x\" price=\"abc\"/></receipt>", false,
         ZulDocumentStatus::Failed, -500, "Nieprawidłowa kwota", false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray config = kSimulated;
        if (c.noProbeOnError)
            config += "[Settings]\r\nNoProbeOnError=1\r\n";
        TQamFiscalPrinter &service = startOn(config);
        const int32_t id = c.code == -500 ? storedElsewhere(service, c.receipt) : queue(service, c.receipt);
        const QString pauseLine = c.pauseLine ? QString::fromUtf8(c.pauseLine) : QString();
        const qsizetype pausesBefore = c.pauseLine ? mainLog().count(pauseLine) : 0;
        ASSERT_TRUE(service.RunPool(0, false));
        const Row outcome = row(service, "zul_receipts", id);
        EXPECT_EQ(outcome["pstatus"], QString::number(c.status));
        EXPECT_EQ(outcome["perrorcode"], QString::number(c.code));
        EXPECT_TRUE(outcome["perrorstr"].startsWith(QString::fromUtf8(c.text))) << qPrintable(outcome["perrorstr"]);
        EXPECT_EQ(service.DisablePool(), c.paused);
        EXPECT_EQ(service.RunPool(0, false), !c.paused);
        // A pause says why in the main log, once; a document that fails for good without a
        // pause is named there once, with its reason; one that waits for a retry is not.
        if (c.pauseLine) {
            EXPECT_EQ(mainLog().count(pauseLine), pausesBefore + 1) << qPrintable(mainLog());
        }
        const QString failedLine = QStringLiteral(" *** Dokument %1 (id: %2) nie został wydrukowany: %3 (%4)")
                                       .arg(id)
                                       .arg(c.code == -500 ? QStringLiteral("R9") : QString(), outcome["perrorstr"])
                                       .arg(c.code);
        EXPECT_EQ(mainLog().count(failedLine), c.status == ZulDocumentStatus::Failed && !c.pauseLine ? 1 : 0)
            << qPrintable(mainLog());
        fApp.reset();
        QFile::remove(fTree.dataFolder() + "database.dat");
    }
}

// An amount that is no number as a whole, or one a fiscal printer's conversion cannot hold,
// refuses its document with the place named: stored failed, for its sender to hear of, it
// never prints; the job fails with the same reason while its other documents print.
TEST_F(JobQueue, AnAmountThatIsNoNumberOrOutOfRangeRefusesItsDocumentAndFailsTheJob)
{
    struct Case
    {
        const char *receipts;
        const char *error;
        int32_t others = 0;  // the job's documents that read and wait to print
    };
    const Case cases[] = {
        {"<receipt><item name=\"Chleb\" price=\"4.5x\"/></receipt>",
         "Nieprawidłowa kwota \"4.5x\" w atrybucie price (receipt 1, item 1)"},
        {"<receipt><item name=\"Chleb\" price=\"1e3\"/></receipt>",
         "Nieprawidłowa kwota \"1e3\" w atrybucie price (receipt 1, item 1)"},
        {"<receipt><item name=\"Chleb\" price=\"abc\"/></receipt>",
         "Nieprawidłowa kwota \"abc\" w atrybucie price (receipt 1, item 1)"},
        {"<receipt><item name=\"Chleb\" price=\"4.50\" quantity=\"2x\"/></receipt>",
         "Nieprawidłowa kwota \"2x\" w atrybucie quantity (receipt 1, item 1)"},
        // The place counts every `receipt` of the job.
        {"<receipt id=\"A1\"><item name=\"Bułka\" price=\"4.50\"/></receipt><receipt/>"
         "<receipt cash=\"5 EUR\"><item name=\"Chleb\" price=\"4.50\"/></receipt>",
         "Nieprawidłowa kwota \"5 EUR\" w atrybucie cash (receipt 3)", 1},
        {"<receipt><item name=\"Chleb\" price=\"1000000000000000\"/></receipt>",
         "Kwota \"1000000000000000\" w atrybucie price (receipt 1, item 1) jest poza zakresem od -99999999.99 do "
         "99999999.99"},
        {"<receipt discountvalue=\"1000000000000000\"><item name=\"Chleb\" price=\"4.50\"/></receipt>",
         "Kwota \"1000000000000000\" w atrybucie discountvalue (receipt 1) jest poza zakresem od -99999999.99 do "
         "99999999.99"},
        {"<receipt><item name=\"Chleb\" price=\"4.50\" discountvalueproc=\"100.5\"/></receipt>",
         "Procent \"100.5\" w atrybucie discountvalueproc (receipt 1, item 1) jest poza zakresem od 0 do 100"},
        {"<receipt><item name=\"Chleb\" price=\"99999999.99\" quantity=\"99999999\"/></receipt>",
         "Wartość pozycji 9999999899000000.00 (receipt 1, item 1) jest poza zakresem od -99999999.99 do 99999999.99"},
    };
    TQamFiscalPrinter &service = startOn(kSimulated);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.receipts);
        const int32_t id = parse(service, QStringLiteral("bad%1.xml").arg(++fJobs),
                                 "<root><receipts>" + QByteArray(c.receipts) + "</receipts></root>");
        ASSERT_GT(id, 0) << qPrintable(fLastError);
        ASSERT_TRUE(service.RunFiscalPool(id));
        const Row refused = row(service, "zul_data", id);
        EXPECT_EQ(refused["pstatus"], QString::number(ZulJobStatus::Failed));
        EXPECT_EQ(refused["perrorcode"], QString::number(ZulJobError::BadXml));
        EXPECT_EQ(refused["perrorstr"], QString::fromUtf8(c.error));
        EXPECT_TRUE(mainLog().contains(QString::fromUtf8(c.error))) << qPrintable(mainLog());
        int32_t refusedDocuments = 0;
        int32_t waiting = 0;
        for (const Row &doc : documents(service)) {
            if (doc["iddoc"] != QString::number(id))
                continue;
            if (doc["pstatus"] == QString::number(ZulDocumentStatus::Failed)) {
                ++refusedDocuments;
                EXPECT_EQ(doc["perrorcode"], QString::number(ZulJobError::BadXml));
                EXPECT_EQ(doc["perrorstr"], QString::fromUtf8(c.error));
            } else {
                EXPECT_EQ(doc["pstatus"], QString::number(ZulDocumentStatus::Waiting));
                ++waiting;
            }
        }
        EXPECT_EQ(refusedDocuments, 1);
        EXPECT_EQ(waiting, c.others);
    }
    ASSERT_TRUE(service.RunPool(0, false));
    const QString printed = fTree.read(fTree.logFile("logsB-"));
    EXPECT_FALSE(printed.contains("Chleb")) << qPrintable(printed);
    EXPECT_TRUE(printed.contains("Bułka")) << qPrintable(printed);
}

// Digits in groups of three and a currency word after the amount read as the number they write.
TEST_F(JobQueue, AmountsWithDigitGroupsOrACurrencyWordPrintAsTheirNumber)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    const int32_t id = queue(service, "<receipt cash=\"2 000 zł\"><item name=\"Ser\" price=\"1 234,50\"/>"
                                      "<item name=\"Woda\" price=\"2,50 PLN\" quantity=\"1 000\"/></receipt>");
    ASSERT_TRUE(service.RunPool(0, false));
    EXPECT_EQ(row(service, "zul_receipts", id)["pstatus"], "2");
    const QString printed = fTree.read(fTree.logFile("logsB-"));
    EXPECT_TRUE(printed.contains("Ser  1234.50 1.00 1234.50")) << qPrintable(printed);
    EXPECT_TRUE(printed.contains("Woda  2.50 1000.00 2500.00")) << qPrintable(printed);
}

TEST_F(JobQueue, APausedPoolIsResumedOnDemandOrByARunThatPrintedAndAnAtNameFallsBackToTheCurrentPrinter)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    const int32_t missing = queue(service, "<receipt printer=\"brak\"><item name=\"x\"/></receipt>");
    ASSERT_TRUE(service.RunPool(0, false));
    EXPECT_TRUE(service.DisablePool());
    EXPECT_FALSE(service.RunPool(0, false));

    // A pause set during a run leaves the rest of that run going; a print resumes the pool.
    service.setDisablePool(false);
    queue(service, "<receipt printer=\"brak2\"><item name=\"x\"/></receipt>");
    const int32_t good = queue(service, "<receipt><item name=\"y\"/></receipt>");
    ASSERT_TRUE(service.RunPool(0, false));
    EXPECT_EQ(row(service, "zul_receipts", good)["pstatus"], "2");
    EXPECT_FALSE(service.DisablePool());

    service.Database()->ExecSQL(QStringLiteral("UPDATE zul_receipts SET pdata=replace(pdata, 'brak', '@brak') "
                                               "WHERE id=%1").arg(missing));
    ASSERT_TRUE(service.RunPool(0, true));
    const Row printed = row(service, "zul_receipts", missing);
    EXPECT_EQ(printed["pstatus"], "2");
    EXPECT_EQ(printed["pprinter"], "@brak");
}

TEST_F(JobQueue, ARowWithoutADocumentIsFailedNotLeftTaken)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    TQamDatabase &db = *service.Database();
    for (const char *data : {"", "<root><receipts><receipt>", "PRINTER_INFO"})
        db.ExecSQL(QStringLiteral("INSERT INTO zul_receipts (pstatus, pdata) VALUES (0, '%1')").arg(data));
    ASSERT_TRUE(service.RunPool(0, false));
    for (const Row &r : documents(service)) {
        SCOPED_TRACE(qPrintable(r["pdata"]));
        EXPECT_EQ(r["pstatus"], QString::number(ZulDocumentStatus::Failed));
        EXPECT_EQ(r["perrorcode"], "-505");
        EXPECT_TRUE(r["perrorstr"].startsWith("Błąd przy przetwarzaniu pliku: "));
    }
}

TEST_F(JobQueue, AStoredScriptRowRunsInASessionOfItsOwnOnTheRowsPrinter)
{
    TQamFiscalPrinter &service = startOn(kSimulated);
    const auto kasa1 = service.FindPrinter("kasa1");
    const auto kasa2 = service.FindPrinter("kasa2");
    service.Database()->ExecSQL("INSERT INTO zul_receipts (pstatus, pdata, pprinter) VALUES (0, 'GETDATE', 'kasa2')");
    const int32_t id = service.Database()->GetValueI("SELECT max(id) FROM zul_receipts", 0);
    QStringList ran;
    service.setCommandRunner([&](TZulCommandSession &lSession, QStringList &, const QString &lLine) {
        ran.append(lLine);
        EXPECT_EQ(lSession.Printer(), kasa2);
        EXPECT_EQ(lSession.Source(), ZulJobSource::FileSwitch);
        EXPECT_EQ(lSession.RecordId(), id);
        EXPECT_EQ(service.Printer(), kasa1);
        return false;
    });
    ASSERT_TRUE(service.RunPool(0, false));
    EXPECT_EQ(ran, QStringList{"GETDATE"});
    EXPECT_EQ(service.getActualPrinterName(), "kasa1");
}

// ---- The job queue on database servers ------------------------------------------------------

// The job tables have fixed names: each case holds the schema lock of the database tests for
// its whole run and starts and ends without them.
class JobQueueOnServer : public JobQueue, public ::testing::WithParamInterface<TTestServer>
{
protected:
    void SetUp() override
    {
        JobQueue::SetUp();
        const auto cdb = TestServerOrSkip(GetParam(), fTree.path("db"));
        if (!cdb)
            return;
        fLock = std::make_unique<TSchemaChangeLock>();
        fLink = cdb->Link();
        fDb = std::make_unique<TQamDatabase>(*cdb, false);
        zultest::DropJobTables(*fDb, GetParam());
    }
    void TearDown() override
    {
        fApp.reset();
        if (fDb)
            zultest::DropJobTables(*fDb, GetParam());
        fDb.reset();
        fLock.reset();
        JobQueue::TearDown();
    }

    std::unique_ptr<TSchemaChangeLock> fLock;
    std::unique_ptr<TQamDatabase> fDb;
    QString fLink;
};

TEST_P(JobQueueOnServer, SplitsPrintsAndRefusesADuplicateOnTheServer)
{
    TQamFiscalPrinter &service = startOn(kSimulated + "[Settings]\r\nDatabaseURL=" + fLink.toUtf8() + "\r\n");
    ASSERT_EQ(service.Database()->Protocol(), fDb->Protocol());
    const QByteArray job = "<root><receipts><receipt id=\"S1\"><item name=\"Żółta ćma\" price=\"3.10\"/></receipt>"
                           "<receipt id=\"S1\"><item name=\"Druga\"/></receipt></receipts></root>";
    const int32_t id = parse(service, "server.xml", job);
    ASSERT_GT(id, 0) << qPrintable(fLastError);
    ASSERT_TRUE(service.RunFiscalPool(0));
    EXPECT_EQ(row(service, "zul_data", id)["perrorcode"], "-505");
    ASSERT_TRUE(service.RunPool(0, false));
    const std::vector<Row> docs = documents(service);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0]["pstatus"], "2");
    EXPECT_EQ(docs[0]["pdata"], "<root><receipts><receipt id=\"S1\"><item name=\"Żółta ćma\" price=\"3.10\"/>"
                                "</receipt></receipts></root>");
    EXPECT_EQ(docs[1]["pstatus"], "6");
}

// Two programs sharing a server split resent jobs at one time, neither seeing the other's
// row yet: both rows wait, and the pool prints only the earlier. (On SQLite the splits of
// two programs take turns, so the second always sees the first's row.)
TEST_P(JobQueueOnServer, ADocumentSplitTwiceAtOneTimeByTwoProgramsPrintsOnce)
{
    TQamFiscalPrinter &service = startOn(kSimulated + "[Settings]\r\nDatabaseURL=" + fLink.toUtf8() + "\r\n");
    TQamDatabase &db = *service.Database();
    int32_t id = 10;
    for (const char *item : {"Pierwszy", "Drugi"})
        db.ExecSQL(QStringLiteral("INSERT INTO zul_receipts (id, pstatus, premoteid, premotestep, pdata) VALUES (%1, 0, "
                                  "'R1', '1', '<root><receipts><receipt id=\"R1\"><item name=\"%2\" price=\"1\"/>"
                                  "</receipt></receipts></root>')")
                       .arg(id++)
                       .arg(QLatin1String(item)));
    ASSERT_TRUE(service.RunPool(0, false));

    const std::vector<Row> docs = documents(service);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0]["pstatus"], QString::number(ZulDocumentStatus::Done));
    EXPECT_EQ(docs[1]["pstatus"], QString::number(ZulDocumentStatus::Failed));
    EXPECT_EQ(docs[1]["perrorcode"], "-505");
    EXPECT_EQ(docs[1]["perrorstr"], "Dokument o tym numerze ID już istnieje!");
    const QString printed = fTree.read(fTree.logFile("logsB-"));
    EXPECT_TRUE(printed.contains("Pierwszy")) << qPrintable(printed);
    EXPECT_FALSE(printed.contains("Drugi")) << qPrintable(printed);
}

INSTANTIATE_TEST_SUITE_P(Servers, JobQueueOnServer,
                         ::testing::Values(TTestServer::PostgreSQL, TTestServer::MariaDB, TTestServer::Firebird),
                         [](const ::testing::TestParamInfo<TTestServer> &lInfo) {
                             return std::string(TestServerName(lInfo.param));
                         });

// ---- The document pool on a Posnet printer --------------------------------------------------

class PosnetJobQueue : public JobQueue
{
protected:
    TQamFiscalPrinter &startOnPeer()
    {
        EXPECT_TRUE(fPeer.startTcp());
        return startOn("[FiscalPrinter1]\r\nName=posnet\r\nProtocol=posnet\r\nIP=127.0.0.1\r\nIPPort=" +
                       QByteArray::number(fPeer.port()) + "\r\n");
    }
    // The receipt frames the peer received, by mnemonic.
    QStringList receiptFrames() const
    {
        QStringList frames;
        for (const QString &frame : fPeer.journal()) {
            const QString mnemonic = frame.section('\t', 0, 0);
            if (mnemonic.startsWith("tr"))
                frames.append(mnemonic);
        }
        return frames;
    }
    PosnetPeer fPeer;
};

PosnetPeer::Rule answering(PosnetPeer::Answer lAnswer, int32_t lCode = 0)
{
    PosnetPeer::Rule rule;
    rule.answer = lAnswer;
    rule.errorCode = lCode;
    rule.times = 1;
    return rule;
}

TEST_F(PosnetJobQueue, ARefusedLineCancelsTheReceiptStoresThePrintersErrorAndTheNextOnePrints)
{
    TQamFiscalPrinter &service = startOnPeer();
    const int32_t refused = queue(service, "<receipt><item name=\"Chleb\" price=\"4.50\" vat=\"A\"/></receipt>");
    const int32_t next = queue(service, "<receipt><item name=\"Bułka\" price=\"0.80\" vat=\"A\"/></receipt>");
    fPeer.clearJournal();
    fPeer.setRule("trline", answering(PosnetPeer::Answer::Error, 1950));
    ASSERT_TRUE(service.RunPool(0, false));

    const Row failed = row(service, "zul_receipts", refused);
    EXPECT_EQ(failed["pstatus"], QString::number(ZulDocumentStatus::Failed));
    EXPECT_NE(failed["perrorcode"], "0");
    EXPECT_FALSE(failed["perrorstr"].isEmpty());
    EXPECT_EQ(row(service, "zul_receipts", next)["pstatus"], "2");
    EXPECT_EQ(receiptFrames(), (QStringList{"trinit", "trline", "trcancel", "trinit", "trline", "trpayment", "trend"}));
    EXPECT_FALSE(service.DisablePool());
}

TEST_F(PosnetJobQueue, APrinterLostAtTheEndFailsTheDocumentWhichIsNotTriedAgain)
{
    TQamFiscalPrinter &service = startOnPeer();
    const int32_t id = queue(service, "<receipt><item name=\"Chleb\" price=\"4.50\" vat=\"A\"/></receipt>");
    // Whether the receipt came out is unknown: it must not print a second time.
    fPeer.setRule("trend", answering(PosnetPeer::Answer::Close));
    ASSERT_TRUE(service.RunPool(0, false));
    EXPECT_EQ(row(service, "zul_receipts", id)["pstatus"], QString::number(ZulDocumentStatus::Failed));

    fPeer.clearJournal();
    ASSERT_TRUE(service.RunPool(0, false));
    EXPECT_TRUE(receiptFrames().isEmpty());
}

TEST_F(PosnetJobQueue, APrinterThatDoesNotConnectLeavesTheDocumentForLaterAndPausesThePool)
{
    TQamFiscalPrinter &service = startOnPeer();
    const int32_t id = queue(service, "<receipt><item name=\"Chleb\" price=\"4.50\" vat=\"A\"/></receipt>");
    service.DisconnectAll();
    fPeer.stop();
    ASSERT_TRUE(service.RunPool(0, false));
    const Row retry = row(service, "zul_receipts", id);
    EXPECT_EQ(retry["pstatus"], QString::number(ZulDocumentStatus::Retry));
    EXPECT_EQ(retry["perrorcode"], "-401");
    EXPECT_EQ(retry["perrorstr"], "Nie udało się połączyć z drukarką!");
    EXPECT_TRUE(service.DisablePool());
    EXPECT_TRUE(mainLog().contains("Błąd: Nie udało się połączyć z drukarką! / Wstrzymuję przetwarzanie kolejki!"));
}

TEST_F(PosnetJobQueue, APrintedDocumentStaysPrintedWhenTheCounterQueryRaises)
{
    TQamFiscalPrinter &service = startOnPeer();
    const int32_t id = queue(service, "<receipt><item name=\"Chleb\" price=\"4.50\" vat=\"A\"/></receipt>");
    service.Printer()->setRaiseError(true);
    PosnetPeer::Rule refused = answering(PosnetPeer::Answer::Error, 1);
    refused.times = 0;  // the count before the receipt as well as its numbers after it
    fPeer.setRule("scnt", refused);
    ASSERT_TRUE(service.RunPool(0, false));
    const Row printed = row(service, "zul_receipts", id);
    EXPECT_EQ(printed["pstatus"], "2");
    EXPECT_EQ(printed["pridn"], "0");
}

// The status of row lID in a copy of the service's database.
int32_t documentStatusIn(const QString &lCopy, int32_t lID)
{
    const auto db = TQamDatabase::CreateByLinkText(lCopy);
    return db->GetValueI(QStringLiteral("SELECT pstatus FROM zul_receipts WHERE id=%1").arg(lID), -1);
}

// A power cut while the printer prints leaves the document taken, never waiting to print
// again, and the document printed before it with its outcome; once the run is over the last
// outcome is on the disk as well.
TEST_F(PosnetJobQueue, ADocumentIsOnTheDiskAsTakenBeforeThePrinterStartsIt)
{
    zultest::PowerCutFiles::Install();
    TQamFiscalPrinter &service = startOnPeer();
    const int32_t first = queue(service, "<receipt><item name=\"Chleb\" price=\"4.50\" vat=\"A\"/></receipt>");
    const int32_t second = queue(service, "<receipt><item name=\"Bułka\" price=\"0.80\" vat=\"A\"/></receipt>");
    const QString database = fTree.dataFolder() + QStringLiteral("database.dat");
    std::vector<QString> cuts;  // at each document's start on the printer, then after the run
    std::atomic<bool> copied{true};
    const auto cut = [&] {
        cuts.push_back(fTree.path(QStringLiteral("cut-%1.dat").arg(cuts.size())));
        copied = copied && zultest::PowerCutFiles::CopyAfterPowerCut(database, cuts.back());
    };
    fPeer.setOnFrame([&](const QString &lMnemonic) {
        if (lMnemonic == u"trinit")
            cut();
    });
    ASSERT_TRUE(service.RunPool(0, false));
    fPeer.setOnFrame({});
    cut();
    ASSERT_TRUE(copied);
    ASSERT_EQ(cuts.size(), 3u);
    const struct
    {
        int32_t first, second;
    } expected[] = {{ZulDocumentStatus::Taken, ZulDocumentStatus::Waiting},
                    {ZulDocumentStatus::Done, ZulDocumentStatus::Taken},
                    {ZulDocumentStatus::Done, ZulDocumentStatus::Done}};
    for (size_t i = 0; i < cuts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(documentStatusIn(cuts[i], first), expected[i].first);
        EXPECT_EQ(documentStatusIn(cuts[i], second), expected[i].second);
    }
}

TEST_F(PosnetJobQueue, ASymbolWithoutLinesLeavesTheTransactionOpenForTheSymbolLine)
{
    TQamFiscalPrinter &service = startOnPeer();
    const int32_t id = queue(service, "<receipt symbol=\"ABC-1\"><item name=\"Chleb\" price=\"4.50\" vat=\"A\"/></receipt>");
    fPeer.clearJournal();
    ASSERT_TRUE(service.RunPool(0, false));
    EXPECT_EQ(row(service, "zul_receipts", id)["pstatus"], "2");
    const QStringList frames = fPeer.journal();
    EXPECT_TRUE(frames.filter("trend\t").value(0).contains("fe0")) << qPrintable(frames.join('|'));
    EXPECT_TRUE(frames.join('|').contains("ABC-1")) << qPrintable(frames.join('|'));
}

// ---- Without a database ---------------------------------------------------------------------

// A service whose job tables could not be made: no database, nothing else.
class NoDatabaseContext final : public IZulQueueContext
{
public:
    TQamDatabase *Database() const override { return nullptr; }
    const QString &RunOwner() const override { return fOwner; }
    std::shared_ptr<TZulFiscalPrinter> FindPrinter(const QString &) const override { return {}; }
    std::shared_ptr<TZulFiscalPrinter> Printer() const override { return {}; }
    bool InitPrinters() override { return false; }
    std::shared_ptr<TZulGPrinter> FindGPrinter(const QString &) const override { return {}; }
    std::shared_ptr<TZulGPrinter> GPrinter() const override { return {}; }
    bool InitGPrinters() override { return false; }
    bool InitTerminals() override { return false; }
    std::shared_ptr<TZulPaymentTerminal> Terminal() const override { return {}; }
    TZulCardOutcome PayByCard(std::shared_ptr<TZulPaymentTerminal>, int32_t, double, const QString &) override
    {
        return {};
    }
    TZulTransactionLog *TransactionLog() override { return nullptr; }
    void setAutoDisconnectTimer(int32_t) override {}
    void LogPrinter(const QString &) override {}
    bool RunCmd(TZulCommandSession &, QStringList &, const QString &) override { return false; }
    int32_t LastDataTCPType() const override { return 0; }
    bool DisablePool() const override { return false; }
    void setDisablePool(bool) override {}
    void RunLoop() override {}
    bool NoProbeOnError() const override { return false; }
    bool ShowWarningDuplicateID() const override { return false; }

private:
    QString fOwner = QStringLiteral("test");
};

// A channel lets go of a job the sink answered; without a database the sink must refuse it,
// or the sender's file would be deleted with nothing stored.
TEST(JobIntakeWithoutDatabase, RefusesEveryJobSoTheChannelLeavesItsFile)
{
    NoDatabaseContext context;
    TZulJobIntake intake(context);
    QString error;
    EXPECT_THROW(intake.TakeJob({QStringLiteral("/tmp/a.pr"), QStringLiteral("/tmp/a.xml"), QString(), 1}, error),
                 ZulError);
}

} // namespace
