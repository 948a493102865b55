// The polled job addresses channel against a loopback HTTP peer answering as the remote
// program does: the job requests and what is handed to the job sink, the credentials, the
// answers that are no job, local addresses, and the result reports read from a job
// database of the test's own.
#include "service/channels/uXMLMonitor.h"

#include "database/ZulDatabases.h"
#include "tests/database/ZulDbTestServers.h"
#include "tests/framework/ZulHttpTestPeer.h"
#include "tests/ZulTestApplication.h"
#include "service/queue/uZulJobSink.h"
#include "service/queue/uZulPrinterTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

[[maybe_unused]] ::testing::Environment *const gApplication =
    ::testing::AddGlobalTestEnvironment(new ZulTestApplication);

using ZulTest::HttpPeer;

// The form fields of a multipart body, "name=value" each, in order.
QStringList formFields(const HttpPeer::Request &lRequest)
{
    const QByteArray type = lRequest.headers.value("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return {};
    const QByteArray boundary = "--" + type.mid(at + 9);
    QStringList fields;
    qsizetype from = lRequest.body.indexOf(boundary);
    while (from >= 0) {
        const qsizetype next = lRequest.body.indexOf(boundary, from + boundary.size());
        if (next < 0)
            break;
        const QByteArray part = lRequest.body.mid(from + boundary.size() + 2, next - from - boundary.size() - 4);
        const qsizetype blank = part.indexOf("\r\n\r\n");
        const QRegularExpression name(QStringLiteral("name=\"([^\"]*)\""));
        const QString head = QString::fromUtf8(part.left(blank));
        fields.append(name.match(head).captured(1) + QLatin1Char('=') + QString::fromUtf8(part.mid(blank + 4)));
        from = next;
    }
    return fields;
}

// One job handed to the sink.
struct Handed
{
    QString foundAs;
    QByteArray content;
    int32_t source = 0;
    int32_t xmlSource = 0;
    bool synced = false;  // put on the disk before its file was deleted
};

// The fixture is the channel's job sink and the remote program's web server.
class XMLMonitor : public ::testing::Test, public IZulJobSink
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        ASSERT_TRUE(fPeer.listen());
        fPeer.handler = [this](const HttpPeer::Request &lRequest) {
            const QStringList fields = formFields(lRequest);
            std::lock_guard lock(fMutex);
            fRequests.push_back(lRequest);
            return fields.contains(QStringLiteral("cmd=results")) ? fReportReply : fJobReply;
        };
    }
    void TearDown() override { EXPECT_TRUE(TZulThread::TerminateAllThread(5000)); }

    int32_t TakeJob(const TZulJobFile &lJob, QString &) override
    {
        QFile file(lJob.FileName);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        std::lock_guard lock(fMutex);
        fHanded.push_back({QFileInfo(lJob.FoundAs).fileName(), file.readAll(), lJob.Source, lJob.SenderRef, false});
        fPending = lJob.FileName;
        return 7;
    }
    bool IsStored(const QString &, const QString &) override { return false; }
    void SyncToDisk() override
    {
        std::lock_guard lock(fMutex);
        if (!fHanded.empty())
            fHanded.back().synced = QFileInfo::exists(fPending);
    }
    void RunStoredJobs() override
    {
        std::lock_guard lock(fMutex);
        ++fPoolRuns;
    }

    // A channel whose hooks log into the fixture and read the test's database.
    TXMLMonitor *monitor(const TXMLMonitorSettings &lSettings)
    {
        TZulChannelHooks hooks;
        hooks.Log = [this](const QString &l) {
            std::lock_guard lock(fMutex);
            fLog.append(l);
        };
        hooks.LowLog = [this](const QString &l) {
            std::lock_guard lock(fMutex);
            fLowLog.append(l);
        };
        hooks.Database = [this] { return fDb.get(); };
        auto *m = new TXMLMonitor(nullptr, *this, std::move(hooks), fDir.filePath(QStringLiteral("xml/")), true);
        m->setSettings(lSettings);
        return m;
    }
    // One poll on a thread of its own while this thread serves the peer.
    void poll(TXMLMonitor *lMonitor)
    {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            lMonitor->URLPoll();
            done = true;
        });
        while (!done) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        worker.join();
    }
    QString address(const char *lPath) const { return QString::fromUtf8(fPeer.url("http") + lPath); }
    void openDatabase()
    {
        const std::optional<TQamDatabasesConnection> cdb = TestServerOrSkip(TTestServer::SQLite, fDir.path());
        ASSERT_TRUE(cdb);
        fDb = std::make_unique<TQamDatabase>(*cdb, false);
        TZulPrinterTables::CreateOrExtend(*fDb);
    }
    QStringList column(const QString &SQL)
    {
        QStringList values;
        for (const QVariantList &row : fDb->RunQuery(SQL).Rows)
            values.append(row.value(0).toString());
        return values;
    }

    QTemporaryDir fDir;
    HttpPeer fPeer;
    std::unique_ptr<TQamDatabase> fDb;
    std::mutex fMutex;
    HttpPeer::Reply fJobReply{200, "Content-Type: text/xml; charset=utf-8\r\n",
                              "<root><receipts><receipt id=\"W1\"/></receipts></root>"};
    HttpPeer::Reply fReportReply{200, "Content-Type: text/plain\r\n", "OK"};
    std::vector<HttpPeer::Request> fRequests;
    std::vector<Handed> fHanded;
    QString fPending;
    int fPoolRuns = 0;
    QStringList fLog;
    QStringList fLowLog;
};

TEST_F(XMLMonitor, OnlyTheSetAddressIsAskedAndItsJobIsStoredBeforeItsFileGoes)
{
    TXMLMonitorSettings settings;
    settings.Addresses[1].URL = address("/sklep/zadania");
    settings.InParams = QStringLiteral("shop=12;lang=pl");
    poll(monitor(settings));

    ASSERT_EQ(fRequests.size(), 1u);
    EXPECT_EQ(fRequests[0].method, "POST");
    EXPECT_EQ(fRequests[0].target, "/sklep/zadania");
    EXPECT_EQ(fRequests[0].headers.value("user-agent"), "ZulPrinter");
    EXPECT_EQ(fRequests[0].headers.value("accept"), "text/html, */*");
    EXPECT_FALSE(fRequests[0].headers.contains("authorization"));
    EXPECT_EQ(formFields(fRequests[0]), (QStringList{"cmd=getreceipts", "shop=12", "lang=pl"}));
    EXPECT_TRUE(fRequests[0].body.contains("Content-Type: text/plain; charset=utf-8"));

    ASSERT_EQ(fHanded.size(), 1u);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^import\\w{6}\\.xml$")).match(fHanded[0].foundAs).hasMatch())
        << fHanded[0].foundAs.toStdString();
    EXPECT_EQ(fHanded[0].content, "<root><receipts><receipt id=\"W1\"/></receipts></root>");
    EXPECT_EQ(fHanded[0].source, 3);
    EXPECT_EQ(fHanded[0].xmlSource, 2);
    EXPECT_TRUE(fHanded[0].synced);
    EXPECT_EQ(fPoolRuns, 1);
    EXPECT_TRUE(QDir(fDir.filePath("xml")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(fLog, QStringList{"POST " + address("/sklep/zadania") + " [cmd:getreceipts]"});
}

TEST_F(XMLMonitor, CredentialsGoAsTheAuthenticationMethodSays)
{
    struct Case
    {
        int32_t method;
        TXMLMonitorAddress first;  // URL filled in below
        QByteArray authorization;  // of the first address's request; empty: none
        QStringList extraFields;
    };
    const Case cases[] = {
        {0, {{}, "jan", "tajne", "t0k"}, "Basic amFuOnRham5l", {}},
        {0, {{}, "", "tajne", "t0k"}, "", {}},
        {1, {{}, " jan ", " tajne ", "t0k"}, "", {"login=jan", "pass=tajne"}},
        {1, {{}, "  ", "tajne", " t0k "}, "", {"token=t0k"}},
        {2, {{}, "jan", "tajne", "t0k"}, "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << " login '" << c.first.Login.toStdString() << "'");
        fRequests.clear();
        TXMLMonitorSettings settings;
        settings.AuthMethod = c.method;
        settings.Addresses[0] = c.first;
        settings.Addresses[0].URL = address("/a");
        settings.Addresses[2].URL = address("/c");  // no login: never the first one's header
        poll(monitor(settings));
        ASSERT_EQ(fRequests.size(), 2u);
        EXPECT_EQ(fRequests[0].headers.value("authorization"), c.authorization);
        EXPECT_EQ(formFields(fRequests[0]), (QStringList{"cmd=getreceipts"} + c.extraFields));
        EXPECT_EQ(fRequests[1].target, "/c");
        EXPECT_FALSE(fRequests[1].headers.contains("authorization"));
        EXPECT_EQ(formFields(fRequests[1]), QStringList{"cmd=getreceipts"});
    }
}

TEST_F(XMLMonitor, CookiesOfAnAnswerGoWithTheNextRequests)
{
    fJobReply.headers += "Set-Cookie: sesja=abc123; Path=/\r\n";
    TXMLMonitorSettings settings;
    settings.Addresses[0].URL = address("/a");
    TXMLMonitor *m = monitor(settings);
    poll(m);
    poll(m);
    ASSERT_EQ(fRequests.size(), 2u);
    EXPECT_FALSE(fRequests[0].headers.contains("cookie"));
    EXPECT_EQ(fRequests[1].headers.value("cookie"), "sesja=abc123");
}

TEST_F(XMLMonitor, JobRequestThroughItsOwnFieldCarriesOnlyThatField)
{
    TXMLMonitorSettings settings;
    settings.Addresses[0].URL = QString::fromUtf8(fPeer.url("http").mid(7) + "/api");  // no scheme
    settings.InField = QStringLiteral("query");
    settings.InParams = QStringLiteral("a=1;b=2");
    poll(monitor(settings));
    ASSERT_EQ(fRequests.size(), 1u);
    EXPECT_EQ(formFields(fRequests[0]), QStringList{"query=a=1;b=2"});
    EXPECT_EQ(fLog, QStringList{"POST " + address("/api") + " [query:a=1;b=2]"});
}

// The device log shows each post and its answer; posted passwords and tokens masked, the
// credentials the channel adds left out.
TEST_F(XMLMonitor, PostsAndTheirAnswersGoToTheDeviceLogWithSecretsMasked)
{
    openDatabase();
    ASSERT_GE(fDb->ExecSQL("INSERT INTO zul_receipts (id, psource, pxmlsource, pstatus, psend, premoteid, prnodoc, "
                           "pridn, pridng, pprintdate) VALUES (1, 3, 1, 2, 0, 'R1', '7', 'a', 'b', '2026-12-13 08:00:00')"),
              0);
    TXMLMonitorSettings settings;
    settings.Addresses[0] = {address("/w"), QStringLiteral("jan"), QStringLiteral("tajne1"), QString()};
    settings.AuthMethod = 1;
    settings.InParams = QStringLiteral("shop=12;pass=tajne2;token=t0k");
    TXMLMonitor *m = monitor(settings);
    poll(m);
    const QString report = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n  <receipt id=\"R1\" status=\"2\" "
                           "idreceipt=\"7\" nodoc=\"7\" ida=\"a\" idb=\"b\" date=\"2026-12-13 08:00:00\" />\r\n</root>";
    EXPECT_EQ(fLowLog, (QStringList{
                           "#XMLMONITOR(POST) " + address("/w") + " [cmd=results;results=" + report +
                               ";shop=12;pass=*****;token=*****;]",
                           "#XMLMONITOR(RESULT):\r\nOK",
                           "#XMLMONITOR(POST) " + address("/w") + "[cmd=getreceipts;shop=12;pass=*****;token=*****;]",
                           "#XMLMONITOR(RESULT):<root><receipts><receipt id=\"W1\"/></receipts></root>",
                       }));

    fLowLog.clear();
    settings.InField = QStringLiteral("token");
    settings.InParams = QStringLiteral("t0k");
    m->setSettings(settings);
    poll(m);
    EXPECT_EQ(fLowLog.value(0), "#XMLMONITOR(POST) " + address("/w") + " [token:*****]");
}

TEST_F(XMLMonitor, AnswersThatAreNoJobAreLoggedAndNothingIsQueued)
{
    struct Case
    {
        HttpPeer::Reply reply;
        bool listening;
        QString logged;
    };
    const Case cases[] = {
        {{500, "Content-Type: text/html\r\n", "<HTML><BODY>Internal error</BODY></HTML>"}, true,
         "#XMLMONITOR(ERROR):-2#Nieprawidłowa odpowiedź serwera."},
        {{200, "Content-Type: text/plain\r\n", " \r\n "}, true, "#XMLMONITOR(ERROR):-2#Nieprawidłowa odpowiedź serwera."},
        {{}, false, "#XMLMONITOR(ERROR):-1#"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.logged.toStdString());
        fLog.clear();
        fJobReply = c.reply;
        TXMLMonitorSettings settings;
        settings.Addresses[0].URL = c.listening ? address("/a") : QStringLiteral("http://127.0.0.1:1/a");
        poll(monitor(settings));
        ASSERT_EQ(fLog.size(), 2);
        EXPECT_TRUE(fLog[1].startsWith(c.logged)) << fLog[1].toStdString();
        EXPECT_TRUE(fHanded.empty());
        EXPECT_EQ(fPoolRuns, 0);
    }
}

TEST_F(XMLMonitor, LocalFileAddressIsReadAtEveryPollAndKept)
{
    const QString path = fDir.filePath(QStringLiteral("zadania.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<root><receipts><receipt id=\"L1\"/></receipts></root>");
    file.close();
    TXMLMonitorSettings settings;
    settings.Addresses[0].URL = path;
    settings.Addresses[1].URL = QStringLiteral("<root><receipts><receipt id=\"T1\"/></receipts></root>");
    TXMLMonitor *m = monitor(settings);
    poll(m);
    poll(m);
    EXPECT_TRUE(fRequests.empty());
    ASSERT_EQ(fHanded.size(), 4u);
    for (size_t i : {0u, 2u}) {
        EXPECT_EQ(fHanded[i].content, "<root><receipts><receipt id=\"L1\"/></receipts></root>\r\n");  // the file's lines
        EXPECT_EQ(fHanded[i].xmlSource, 1);
        EXPECT_EQ(fHanded[i + 1].content, "<root><receipts><receipt id=\"T1\"/></receipts></root>");
        EXPECT_EQ(fHanded[i + 1].xmlSource, 2);
    }
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(XMLMonitor, FinishedDocumentsOfTheAddressAreReportedUntilAnAnswerAcceptsThem)
{
    openDatabase();
    // id, psource, pxmlsource, pstatus, psend, premoteid: only rows 1 to 3 are address 2's
    // finished and unreported documents.
    const char *rows[] = {
        "1, 3, 2, 2, 0, 'R1'", "2, 3, 2, 6, 0, 'R2'", "3, 3, 2, 5, 0, 'R3'", "4, 9, 2, 2, 0, 'G4'",
        "5, 3, 1, 2, 0, 'R5'", "6, 3, 2, 2, 1, 'R6'", "7, 3, 2, 2, 0, ''",   "8, 3, 2, 1, 0, 'R8'",
    };
    for (const char *row : rows)
        ASSERT_GE(fDb->ExecSQL(QStringLiteral("INSERT INTO zul_receipts (id, psource, pxmlsource, pstatus, psend, "
                                              "premoteid, prnodoc, pridn, pridng, pprintdate, perrorcode, perrorstr) "
                                              "VALUES (%1, '15/2026', 'A1', 'B2', '2026-12-13 10:20:30', -505, "
                                              "'Błąd <x> & y')")
                                  .arg(row)),
                  0);
    const QString report =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n"
        "  <receipt id=\"R1\" status=\"2\" idreceipt=\"15/2026\" nodoc=\"15/2026\" ida=\"A1\" idb=\"B2\" "
        "date=\"2026-12-13 10:20:30\" />\r\n"
        "  <receipt id=\"R2\" status=\"-6\" idreceipt=\"15/2026\" nodoc=\"15/2026\" ida=\"A1\" idb=\"B2\" "
        "date=\"2026-12-13 10:20:30\" errorcode=\"-505\" errorstr=\"Błąd &lt;x&gt; & y\" />\r\n"
        "  <receipt id=\"R3\" status=\"-5\" idreceipt=\"15/2026\" nodoc=\"15/2026\" ida=\"A1\" idb=\"B2\" "
        "date=\"2026-12-13 10:20:30\" errorcode=\"-505\" errorstr=\"Błąd &lt;x&gt; & y\" />\r\n"
        "</root>";
    fJobReply = {200, "Content-Type: text/plain\r\n", "<root></root>"};
    struct Case
    {
        QByteArray answer;
        bool accepted;
    };
    const Case cases[] = {
        {"NIE", false},
        {"<answer>błąd</answer>", false},
        {"okay", false},
        {"OK", true},
        {"1", true},
        {"Przyjęto: <ROOT>OK</ROOT> dziękujemy", true},
        {"<?xml version=\"1.0\"?><answer>Ok</answer>", true},
    };
    TXMLMonitorSettings settings;
    settings.Addresses[1].URL = address("/wyniki");
    settings.InParams = QStringLiteral(" shop = 12 ");
    TXMLMonitor *m = monitor(settings);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.constData());
        fRequests.clear();
        ASSERT_GE(fDb->ExecSQL("UPDATE zul_receipts SET psend=0 WHERE id IN (1,2,3)"), 0);
        fReportReply = {200, "Content-Type: text/plain\r\n", c.answer};
        poll(m);
        ASSERT_EQ(fRequests.size(), 2u);  // the report, then the job request
        EXPECT_EQ(formFields(fRequests[0]), (QStringList{"cmd=results", "results=" + report, "shop=12"}));
        EXPECT_EQ(column("SELECT id FROM zul_receipts WHERE psend=1 ORDER BY id"),
                  (c.accepted ? QStringList{"1", "2", "3", "6"} : QStringList{"6"}));
    }
    // Once accepted, nothing is reported again.
    fRequests.clear();
    poll(m);
    ASSERT_EQ(fRequests.size(), 1u);
    EXPECT_EQ(formFields(fRequests[0]), (QStringList{"cmd=getreceipts", " shop = 12 "}));
}

TEST_F(XMLMonitor, ReportThroughItsOwnFieldInTheOldStatusVersion)
{
    openDatabase();
    ASSERT_GE(fDb->ExecSQL("INSERT INTO zul_receipts (id, psource, pxmlsource, pstatus, psend, premoteid, prnodoc, "
                           "pridn, pridng, pprintdate) VALUES (1, 3, 1, 2, 0, 'R1', '7', 'a', 'b', '2026-12-13 08:00:00')"),
              0);
    fJobReply = {200, "Content-Type: text/plain\r\n", "<root></root>"};
    fPeer.handler = [this](const HttpPeer::Request &lRequest) {
        std::lock_guard lock(fMutex);
        fRequests.push_back(lRequest);
        return fRequests.size() == 1 ? fReportReply : fJobReply;
    };
    TXMLMonitorSettings settings;
    settings.Addresses[0].URL = address("/w");
    settings.OldStatusVersion = true;
    settings.OutField = QStringLiteral("dane");
    settings.OutParams = QStringLiteral("<wyniki>{%result%}</wyniki>");
    poll(monitor(settings));
    ASSERT_EQ(fRequests.size(), 2u);
    EXPECT_EQ(formFields(fRequests[0]),
              QStringList{"dane=<wyniki>\r\n\r\n  <receipt id=\"R1\" status=\"1\" idreceipt=\"7\" nodoc=\"7\" ida=\"a\" "
                          "idb=\"b\" date=\"2026-12-13 08:00:00\" />\r\n\r\n</wyniki>"});
    EXPECT_EQ(column("SELECT psend FROM zul_receipts"), QStringList{"1"});
}

TEST_F(XMLMonitor, RunningChannelStopsPromptlyWhileAnAddressKeepsItWaiting)
{
    fJobReply.silent = true;
    TXMLMonitorSettings settings;
    settings.Addresses[0].URL = address("/a");
    TXMLMonitor *m = monitor(settings);
    EXPECT_EQ(m->Name(), QStringLiteral("XMLMonitor"));
    m->setTickPeriod(1);
    m->setInterval(1);
    m->setEnabled(true);
    m->start();
    m->RunLoopNow();
    for (;;) {
        {
            std::lock_guard lock(fMutex);
            if (!fRequests.empty())
                break;
        }
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    EXPECT_TRUE(TZulThread::TerminateAllThread(5000));
    std::lock_guard lock(fMutex);
    EXPECT_EQ(fLog.first(), " *** XMLMonitor: Enabled");
    EXPECT_TRUE(fHanded.empty());
}

TEST(XMLMonitorAnswers, ReportAcceptedAndAddressRule)
{
    EXPECT_TRUE(TXMLMonitor::ReportAccepted(QStringLiteral("oK")));
    EXPECT_FALSE(TXMLMonitor::ReportAccepted(QStringLiteral("<root><a>ok</a><b/></root>x")));
    EXPECT_EQ(TXMLMonitor::AddressURL(QStringLiteral("sklep.pl/x")), QStringLiteral("http://sklep.pl/x"));
    EXPECT_EQ(TXMLMonitor::AddressURL(QStringLiteral("https://sklep.pl")), QStringLiteral("https://sklep.pl"));
}

}  // namespace
