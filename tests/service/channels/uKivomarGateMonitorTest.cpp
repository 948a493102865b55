#include "service/channels/uKivomarGateMonitor.h"

#include "database/ZulDatabases.h"
#include "tests/database/ZulDbTestServers.h"
#include "tests/framework/ZulHttpTestPeer.h"
#include "tests/ZulTestApplication.h"
#include "service/queue/uZulJobSink.h"
#include "service/queue/uZulPrinterTables.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <vector>

namespace {

[[maybe_unused]] ::testing::Environment *const gApplication =
    ::testing::AddGlobalTestEnvironment(new ZulTestApplication);

using ZulTest::HttpPeer;

// One job handed to the sink.
struct Call
{
    QByteArray content;
    int source = 0;
    int senderRef = 0;
    bool operator==(const Call &) const = default;
};

void PrintTo(const Call &c, std::ostream *os)
{
    *os << "{" << c.content.toStdString() << ", " << c.source << ", " << c.senderRef << "}";
}

// The parts of a multipart form body: name, value and the part's own headers.
struct Part
{
    QString name;
    QString value;
    QByteArray headers;
};

QList<Part> formParts(const HttpPeer::Request &lRequest)
{
    const QByteArray type = lRequest.headers.value("content-type");
    const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9);
    QList<Part> parts;
    qsizetype at = lRequest.body.indexOf(boundary);
    while (at >= 0) {
        const qsizetype start = at + boundary.size() + 2;
        const qsizetype next = lRequest.body.indexOf("\r\n" + boundary, start);
        if (next < 0)
            break;
        const QByteArray part = lRequest.body.mid(start, next - start);
        const qsizetype blank = part.indexOf("\r\n\r\n");
        const QByteArray headers = part.left(blank);
        const QRegularExpression name(QStringLiteral("name=\"([^\"]*)\""));
        parts.append({name.match(QString::fromUtf8(headers)).captured(1), QString::fromUtf8(part.mid(blank + 4)),
                      headers});
        at = next + 2;
    }
    return parts;
}

// The fixture is the channel's job sink and the gate: a loopback peer answering each path
// as the test says, and a job database of SQLite.
class KVGateMonitor : public ::testing::Test, public IZulJobSink
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        ASSERT_TRUE(fPeer.listen());
        fPeer.handler = [this](const HttpPeer::Request &r) {
            HttpPeer::Reply reply;
            reply.body = r.target.startsWith("/api/ZULPRINTER/list") ? fListAnswer : fStatusAnswer(r);
            return reply;
        };
        const auto connection = TestServerOrSkip(TTestServer::SQLite, fDir.path());
        ASSERT_TRUE(connection);
        fDb = std::make_unique<TQamDatabase>(*connection, false);
        TZulPrinterTables::CreateOrExtend(*fDb);
    }
    void TearDown() override { EXPECT_TRUE(TZulThread::TerminateAllThread(5000)); }

    int32_t TakeJob(const TZulJobFile &lJob, QString &) override
    {
        std::lock_guard lock(fMutex);
        QFile file(lJob.FileName);
        fCalls.push_back({file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)"), lJob.Source,
                          lJob.SenderRef});
        fJournal.append(QStringLiteral("take %1").arg(lJob.SenderRef));
        return 1;
    }
    bool IsStored(const QString &, const QString &) override { return false; }
    void SyncToDisk() override
    {
        std::lock_guard lock(fMutex);
        fJournal.append(QStringLiteral("sync"));
    }
    void RunStoredJobs() override
    {
        std::lock_guard lock(fMutex);
        fJournal.append(QStringLiteral("run"));
        ++fPoolRuns;
    }

    // A suspended channel on the peer with key lKey.
    TKVGateMonitor *monitor(const QString &lKey = QStringLiteral("K-1"))
    {
        TZulChannelHooks hooks;
        hooks.Database = [this] { return fDb.get(); };
        hooks.Log = [this](const QString &l) {
            std::lock_guard lock(fMutex);
            fLog.append(l);
        };
        hooks.LowLog = [this](const QString &l) {
            std::lock_guard lock(fMutex);
            fLowLog.append(l);
        };
        hooks.HomeCaption = [this] { return fCaption; };
        auto *m = new TKVGateMonitor(nullptr, *this, std::move(hooks), fDir.filePath(QStringLiteral("xml/")), true);
        m->setGateURL(QString::fromLatin1(fPeer.url()));
        m->setKey(lKey);
        return m;
    }
    void poll(TKVGateMonitor *lMonitor)
    {
        ZulTest::RunAside([lMonitor] { lMonitor->GatePoll(); });
    }
    QStringList targets() const
    {
        QStringList list;
        for (const auto &r : fPeer.requests())
            list.append(QString::fromLatin1(r.method + ' ' + r.target));
        return list;
    }
    QStringList importFiles() const
    {
        return QDir(fDir.filePath(QStringLiteral("xml"))).entryList(QDir::Files);
    }
    void exec(const QString &lSql) { ASSERT_GE(fDb->ExecSQL(lSql), 0) << lSql.toStdString(); }

    QTemporaryDir fDir;
    HttpPeer fPeer;
    std::unique_ptr<TQamDatabase> fDb;
    QByteArray fListAnswer = "<root></root>";
    std::function<QByteArray(const HttpPeer::Request &)> fStatusAnswer = [](const HttpPeer::Request &) {
        return QByteArray("+OK");
    };
    std::mutex fMutex;
    std::vector<Call> fCalls;
    QStringList fJournal;  // what the sink was asked, in order
    int fPoolRuns = 0;
    QStringList fLog;
    QStringList fLowLog;
    std::optional<QString> fCaption;
};

const QByteArray kReceiptA = "<root><receipts><receipt id=\"A\"/></receipts></root>";
const QByteArray kReceiptB = "<root><receipts><receipt id=\"Ż\"/></receipts></root>";

TEST_F(KVGateMonitor, ListedDocumentsAreHandedOnWithTheirGateIdsAndLeaveNoFile)
{
    fListAnswer = "<root><item id=\"17\">" + kReceiptA.toBase64() + "</item>\n<item id=\"18\">" +
                  kReceiptB.toBase64() + "</item><item>" + QByteArray("nie base64!").toBase64() + "</item></root>";
    poll(monitor());

    EXPECT_EQ(targets(), QStringList{"POST /api/ZULPRINTER/list"});
    const QList<Part> form = formParts(fPeer.requests().at(0));
    ASSERT_GE(form.size(), 1);
    EXPECT_EQ(form[0].name, "key");
    EXPECT_EQ(form[0].value, "K-1");
    EXPECT_TRUE(form[0].headers.contains("Content-Type: text/plain; charset=utf-8")) << form[0].headers.toStdString();
    EXPECT_TRUE(form[0].headers.contains("Content-Transfer-Encoding: 8bit")) << form[0].headers.toStdString();
    EXPECT_EQ(fPeer.requests().at(0).headers.value("user-agent"), "zulPrinter");
    EXPECT_EQ(fPeer.requests().at(0).headers.value("accept"), "text/html, */*");

    const std::vector<Call> expected{{kReceiptA, 9, 17}, {kReceiptB, 9, 18}, {"nie base64!", 9, 0}};
    EXPECT_EQ(fCalls, expected);
    // Each document is on the disk before the next is taken and before the gate hears again.
    EXPECT_EQ(fJournal, (QStringList{"take 17", "sync", "take 18", "sync", "take 0", "sync", "run"}));
    EXPECT_EQ(fPoolRuns, 1);
    EXPECT_TRUE(fLog.contains("KVGate [3]")) << fLog.join('\n').toStdString();
    EXPECT_TRUE(importFiles().isEmpty()) << importFiles().join(' ').toStdString();
}

// The list request names the home window's caption only while there is a home window; a
// list with documents goes to the device log as it came, an empty one does not.
TEST_F(KVGateMonitor, TheListRequestCarriesTheCaptionAndItsAnswerGoesToTheDeviceLog)
{
    struct Case
    {
        std::optional<QString> caption;
        QByteArray answer;
        QStringList fields;
        QStringList lowLog;
    };
    const QByteArray list = "<root><item id=\"3\">" + kReceiptA.toBase64() + "</item></root>";
    const Case cases[] = {
        {QStringLiteral("Sklep Żabka – kasa 2"), list, {"key", "caption"}, {"ZULGATERES(" + QString::fromLatin1(list) + ")"}},
        {std::nullopt, "<root></root>", {"key"}, {}},
        {QString(), "", {"key", "caption"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        fCaption = c.caption;
        fListAnswer = c.answer;
        fLowLog.clear();
        const qsizetype before = fPeer.requests().size();
        poll(monitor());
        ASSERT_EQ(fPeer.requests().size(), before + 1);
        const QList<Part> form = formParts(fPeer.requests().last());
        QStringList names;
        for (const Part &part : form)
            names.append(part.name);
        EXPECT_EQ(names.mid(0, c.fields.size()), c.fields);
        EXPECT_EQ(names.contains("caption"), c.caption.has_value());
        if (c.caption) {
            EXPECT_EQ(form[1].value, *c.caption);
        }
        EXPECT_EQ(fLowLog, c.lowLog);
    }
}

TEST_F(KVGateMonitor, AnswersThatAreNotAListAreLoggedAndQueueNothingBeyondTheFault)
{
    struct Case
    {
        QByteArray answer;
        QStringList log;
        size_t jobs;
    };
    const QString badAnswer = QStringLiteral("KVGateMonitor:-2#Nieprawidłowa odpowiedź serwera.");
    const QString badXml = QStringLiteral("KVGateMonitor:-2#Nieprawidłowy plik XML.");
    const Case cases[] = {
        {"<root></root>", {}, 0},
        {"  \r\n", {badAnswer}, 0},
        {"<HTML><head></head><BODY>502</BODY></HTML>", {badAnswer}, 0},
        {"to nie jest XML", {badXml}, 0},
        {"<root><item id=\"5\">" + kReceiptA.toBase64() + "</item><item id=\"6\">", {badXml}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        fListAnswer = c.answer;
        fLog.clear();
        fCalls.clear();
        poll(monitor());
        EXPECT_EQ(fLog, c.log);
        EXPECT_EQ(fCalls.size(), c.jobs);
        EXPECT_TRUE(importFiles().isEmpty());
    }
}

TEST_F(KVGateMonitor, TheGatesCookiesAreSentBackAtTheNextRequest)
{
    fPeer.handler = [](const HttpPeer::Request &) {
        return HttpPeer::Reply{200, "Content-Type: text/xml\r\nSet-Cookie: sesja=7f3\r\n", "<root></root>", -1, false};
    };
    TKVGateMonitor *m = monitor();
    poll(m);
    poll(m);
    ASSERT_EQ(fPeer.requests().size(), 2);
    EXPECT_FALSE(fPeer.requests().at(0).headers.contains("cookie"));
    EXPECT_EQ(fPeer.requests().at(1).headers.value("cookie"), "sesja=7f3");
}

TEST_F(KVGateMonitor, WithoutAKeyNothingIsSent)
{
    poll(monitor(QString()));
    EXPECT_TRUE(fPeer.requests().isEmpty());
}

TEST_F(KVGateMonitor, AGateOutOfReachIsLoggedAsAConnectionProblem)
{
    TKVGateMonitor *m = monitor();
    m->setGateURL(QStringLiteral("http://127.0.0.1:1"));
    poll(m);
    ASSERT_EQ(fLog.size(), 1);
    EXPECT_TRUE(fLog[0].startsWith("KVGateMonitor:-1#Problem z połączeniem z serwerem Kivomar! (")) << fLog[0].toStdString();
    EXPECT_TRUE(fCalls.empty());
}

// A gate that answers nothing does not hold the program's end: the request is given up as
// soon as the worker is told to end, not when its time-out runs out.
TEST_F(KVGateMonitor, ARequestInProgressIsGivenUpWhenTheWorkerEnds)
{
    TKVGateMonitor *m = monitor();
    fPeer.handler = [m](const HttpPeer::Request &) {
        m->Terminate();
        HttpPeer::Reply reply;
        reply.silent = true;
        return reply;
    };
    poll(m);
    ASSERT_EQ(fLog.size(), 1);
    EXPECT_TRUE(fLog[0].startsWith("KVGateMonitor:-1#")) << fLog[0].toStdString();
    EXPECT_TRUE(fLog[0].contains("abort", Qt::CaseInsensitive)) << fLog[0].toStdString();
}

TEST_F(KVGateMonitor, FinishedGateDocumentsAreReportedAndMarkedSentOnlyWhenTheGateSaysOk)
{
    exec("INSERT INTO zul_receipts (id, psource, pstatus, psend, pxmlsource, perrorcode, perrorstr, prnodoc, pridn, "
         "pridng, pcmdres) VALUES (1, 9, 6, 0, 41, -301, ' Brak papieru ', '', '', '', '')");
    exec("INSERT INTO zul_receipts (id, psource, pstatus, psend, pxmlsource, perrorcode, perrorstr, prnodoc, pridn, "
         "pridng, pcmdres) VALUES (2, 9, 2, 0, 42, 0, '', '123', 'ABC', 'G1', 'OK')");
    // Not the gate's, already reported, still waiting: none is posted.
    exec("INSERT INTO zul_receipts (id, psource, pstatus, psend, pxmlsource) VALUES (3, 4, 2, 0, 43)");
    exec("INSERT INTO zul_receipts (id, psource, pstatus, psend, pxmlsource) VALUES (4, 9, 2, 1, 44)");
    exec("INSERT INTO zul_receipts (id, psource, pstatus, psend, pxmlsource) VALUES (5, 9, 0, 0, 45)");
    fStatusAnswer = [](const HttpPeer::Request &r) {
        return r.target.endsWith("id=41") ? QByteArray(" +OK \r\n") : QByteArray("-ERR");
    };
    TKVGateMonitor *m = monitor();
    poll(m);

    EXPECT_EQ(targets(), (QStringList{"POST /api/ZULPRINTER/setstatus?key=K-1&id=41",
                                      "POST /api/ZULPRINTER/setstatus?key=K-1&id=42", "POST /api/ZULPRINTER/list"}));
    struct Expected
    {
        QStringList names;
        QStringList values;
    };
    const Expected expected[] = {
        {{"errorcode", "errorstr", "status", "nodoc", "ida", "idb", "date", "nres", "field_id"},
         {"-301", "Brak papieru", "-6", "", "", "", "", "", "1"}},
        {{"status", "nodoc", "ida", "idb", "date", "nres", "field_id"}, {"2", "123", "ABC", "G1", "", "OK", "2"}},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QList<Part> form = formParts(fPeer.requests().at(i));
        QStringList names;
        QStringList values;
        for (const Part &p : form) {
            names.append(p.name);
            values.append(p.value);
        }
        const qsizetype head = expected[i].names.size();
        EXPECT_EQ(names.mid(0, head), expected[i].names);
        EXPECT_EQ(values.mid(0, head), expected[i].values);
        // Every column of the receipt and of its card transaction follows, by its name.
        EXPECT_TRUE(names.contains("field_pxmlsource"));
        EXPECT_TRUE(names.contains("field_termstatus"));
        EXPECT_EQ(values.at(names.indexOf("field_psource")), "9");
    }
    const auto sent = fDb->RunQuery(QStringLiteral("SELECT id, psend FROM zul_receipts WHERE id<=2 ORDER BY id")).Rows;
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].at(1).toInt(), 1);
    EXPECT_EQ(sent[1].at(1).toInt(), 0);

    // The refused report is posted again at the next poll, the acknowledged one is not.
    poll(m);
    EXPECT_EQ(targets().mid(3), (QStringList{"POST /api/ZULPRINTER/setstatus?key=K-1&id=42", "POST /api/ZULPRINTER/list"}));
}

}  // namespace
