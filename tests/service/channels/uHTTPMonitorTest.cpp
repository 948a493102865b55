// The HTTP command server in the running service on the simulated printer, driven by real
// HTTP clients on loopback: the status page, command lines, the password and the built-in
// one's limits, documents taken in as jobs, the job tables read back, and the answers'
// JSON written out here.
#include "database/ZulDatabases.h"
#include "tests/service/channels/ZulHeadlessBrowser.h"
#include "tests/ZulTestPorts.h"
#include "tests/service/channels/ZulHttpTestClient.h"
#include "tests/service/channels/ZulOwnServer.h"
#include "database/ZulQamTable.h"
#include "tests/service/ZulServiceTestTree.h"
#include "service/channels/uHTTPMonitor.h"
#include "service/commands/uZulCommandLine.h"
#include "service/channels/uZulHttpStatusPage.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/uZulPrinter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using zultest::HeadlessBrowser;
using zultest::HttpClient;
using zultest::HttpReply;
using zultest::query;

const QByteArray kPrinter = "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\nDefault=1\r\n";
const QByteArray kJson = "application/json; charset=utf-8";

class HttpServer : public zultest::ServiceTest
{
protected:
    // The service with the HTTP server on a free port, its password lPassword (the built-in
    // one when null).
    THTTPMonitor &startServer(const QByteArray &lPassword = "tajne")
    {
        fPort = zultest::ReservedPort();
        QByteArray settings = "[Settings]\r\nHTTPServer=1\r\nHTTPServerPort=" + QByteArray::number(fPort) + "\r\n";
        if (!lPassword.isNull())
            settings += "HTTPServerPass=" + lPassword + "\r\n";
        fService = &startOn(settings + kPrinter);
        tick(*fService, 1, 4);
        auto *monitor = dynamic_cast<THTTPMonitor *>(fService->Channel(QStringLiteral("HTTPServer")));
        EXPECT_NE(monitor, nullptr);
        fClient = std::make_unique<HttpClient>(QStringLiteral("http://127.0.0.1:%1/").arg(fPort));
        return *monitor;
    }
    // The service with an HTTP server of the test's own beside it on a free port, the
    // password "tajne", whose command lines go to lRunner in place of the interpreter.
    void startServerWith(TZulCommandLineRunner lRunner)
    {
        fPort = zultest::ReservedPort();
        fService = &startOn("[Settings]\r\nHTTPServerPass=tajne\r\n" + kPrinter);
        fOwnServer = std::make_unique<THTTPMonitor>(fService, fService->JobIntake(), zultest::ownServerHooks(*fService),
                                                    std::move(lRunner), fTree.dataFolder() + QStringLiteral("xml/"), true);
        fOwnServer->setPort(fPort);
        fOwnServer->setEnabled(true);
        fClient = std::make_unique<HttpClient>(QStringLiteral("http://127.0.0.1:%1/").arg(fPort));
    }
    // The test's own server goes before the service its hooks reach.
    void TearDown() override
    {
        fOwnServer.reset();
        ServiceTest::TearDown();
    }
    // The body of a GET with cmd and the password "tajne".
    QByteArray command(const QString &lCmd, const QString &lPassword = QStringLiteral("tajne"))
    {
        return fClient->get(query({{QStringLiteral("cmd"), lCmd}, {QStringLiteral("password"), lPassword}})).Body;
    }
    QStringList importFiles() const
    {
        return QDir(fTree.dataFolder() + QStringLiteral("xml")).entryList({QStringLiteral("import*")}, QDir::Files);
    }
    int32_t jobCount() const
    {
        return fService->Database()->GetRow(QStringLiteral("SELECT COUNT(*) FROM zul_data"))->GetFields(0).toInt();
    }

    TQamFiscalPrinter *fService = nullptr;
    std::unique_ptr<THTTPMonitor> fOwnServer;
    uint16_t fPort = 0;
    std::unique_ptr<HttpClient> fClient;
};

TEST_F(HttpServer, CommandLinesRunInTheInterpreterAndAnswerInUtf8Json)
{
    startServer();
    const HttpReply hello = fClient->get(query({{QStringLiteral("cmd"), QStringLiteral("#HELLO")},
                                                {QStringLiteral("password"), QStringLiteral("tajne")}}));
    EXPECT_EQ(hello.Status, 200);
    EXPECT_EQ(hello.ContentType, kJson);
    EXPECT_EQ(hello.AllowOrigin, "*");
    EXPECT_EQ(hello.Body, "{\"result\":\"+OK#zulPrinter v1.2\"}\r\n");

    EXPECT_EQ(command(QStringLiteral("#INTRANSACTION\n#PASSWORD#zle")),
              QString::fromUtf8("{\"result\":\"+OK#0\\r\\n+ERR#4#Niepoprawne hasło!\"}\r\n").toUtf8());
    EXPECT_EQ(command(QStringLiteral("#HELLO"), QStringLiteral("zle")), "{\"error\":\"Incorrect password\"}\r\n");
    EXPECT_EQ(command(QStringLiteral("hello")), "{\"error\":\"Incorrect CMD\"}\r\n");
    // cmd and password may come in a form body as well.
    EXPECT_EQ(fClient->post({}, "cmd=%23INTRANSACTION&password=tajne").Body, "{\"result\":\"+OK#0\"}\r\n");
}

TEST_F(HttpServer, ADocumentBuiltOverSeveralRequestsPrintsAndIsRecorded)
{
    startServer();
    EXPECT_EQ(command(QStringLiteral("#RECEIPT#")), "{\"result\":\"+OK\"}\r\n");
    EXPECT_EQ(command(QStringLiteral("#ITEM#Chleb#2.50#2")), "{\"result\":\"+OK\"}\r\n");
    EXPECT_EQ(command(QStringLiteral("#COMMIT#")), "{\"result\":\"+OK\"}\r\n");
    const auto rows = documentRows(*fService);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][QStringLiteral("pstatus")], QStringLiteral("2"));
    EXPECT_EQ(rows[0][QStringLiteral("pdata")], QStringLiteral("RECEIPT#\r\nITEM#Chleb#2.50#2\r\nCOMMIT#\r\n"));
    // A receipt ended by the end of the lines below it is recorded then, of this channel too.
    EXPECT_EQ(command(QStringLiteral("#RECEIPT#\n#ITEM#Woda#1\n#COMMIT#1#0#0#0\n#LINE#1#Dziękujemy")),
              "{\"result\":\"+OK\\r\\n+OK\\r\\n+OK\\r\\n+OK\"}\r\n");
    EXPECT_EQ(command(QStringLiteral("#ENDLINES")), "{\"result\":\"+OK\"}\r\n");
    const auto both = documentRows(*fService);
    ASSERT_EQ(both.size(), 2u);
    for (const auto &row : both)
        EXPECT_EQ(row[QStringLiteral("psource")], QString::number(ZulJobSource::Http));
}

// A refused line cancels the document the requests build: the lines and the end that follow
// in later requests are refused and nothing is recorded.
TEST_F(HttpServer, LinesAfterADocumentARefusedLineCancelledAreRefused)
{
    startServer();
    EXPECT_EQ(command(QStringLiteral("#RECEIPT#")), "{\"result\":\"+OK\"}\r\n");
    EXPECT_TRUE(command(QStringLiteral("#ITEM#Chleb#2,5O")).startsWith("{\"result\":\"+ERR#Nieprawid"));
    EXPECT_EQ(command(QStringLiteral("#ITEM#Chleb#2.50")),
              "{\"result\":\"+ERR#5#Brak otwartego dokumentu: ITEM\"}\r\n");
    EXPECT_EQ(command(QStringLiteral("#COMMIT#")),
              "{\"result\":\"+ERR#5#Brak otwartego dokumentu: COMMIT\"}\r\n");
    EXPECT_TRUE(documentRows(*fService).empty());
}

// Reading the settings anew switches the server off and on in the middle of the request
// that asked for it: that request still gets its answer, and the server serves on.
TEST_F(HttpServer, ARequestThatReloadsTheSettingsIsAnsweredAndTheServerServesOn)
{
    startServer();
    EXPECT_EQ(command(QStringLiteral("#RELOADCONFIG#TAK")), "{\"result\":\"+OK\"}\r\n");
    EXPECT_EQ(command(QStringLiteral("#INTRANSACTION")), "{\"result\":\"+OK#0\"}\r\n");
}

TEST_F(HttpServer, TheStatusPageNeedsNoPasswordAndFillsItsFieldsIn)
{
    startServer();
    const HttpReply builtIn = fClient->get(query({{QStringLiteral("password"), QStringLiteral("zle")}}));
    EXPECT_EQ(builtIn.Status, 200);
    EXPECT_EQ(builtIn.ContentType, "text/html; charset=utf-8");
    EXPECT_TRUE(builtIn.Body.contains("<title>zulPrinter v1.2</title>")) << builtIn.Body.constData();
    EXPECT_TRUE(builtIn.Body.contains("id=\"stankasy\">Stan kasy</a>"));
    EXPECT_TRUE(builtIn.Body.contains("request.open(\"POST\", \"http://127.0.0.1:" + QByteArray::number(fPort) + "/\")"));
    EXPECT_FALSE(builtIn.Body.contains("src=")) << "the page loads nothing from elsewhere";
}

TEST_F(HttpServer, TheProgramFoldersStatusPageIsFilledInWithTheRequestsHostAndPort)
{
    fTree.write(QStringLiteral("bin/server.html"), "<p>{APPNAME} {appversion}</p>\r\n<a href=\"{url}/\">{Port}</a>\r\n");
    startServer();
    EXPECT_EQ(fClient->get({}).Body, "<p>zulPrinter 1.2</p>\r\n<a href=\"http://127.0.0.1:" + QByteArray::number(fPort) +
                                         "/\">" + QByteArray::number(fPort) + "</a>\r\n");
}

// Requests within one second get the page made for the first of them; the template file is
// looked for again, and the page made anew, in the next second or for other facts.
TEST(HttpStatusPage, APageIsKeptForItsSecondAndItsFacts)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("server.html"));
    TZulHttpStatusPage page(file);
    TZulHttpStatusPageFacts facts{QStringLiteral("zulPrinter"), QStringLiteral("1.2"),
                                  QDateTime(QDate(2024, 5, 17), QTime(9, 5, 3, 100)), 8001, 8001,
                                  QStringLiteral("127.0.0.1:8001")};
    EXPECT_TRUE(page.Lines(facts).contains(QStringLiteral("<title>zulPrinter v1.2</title>")));

    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<p>{datetime} {url}</p>\r\n");
    out.close();
    facts.Now = QDateTime(QDate(2024, 5, 17), QTime(9, 5, 3, 900));
    EXPECT_TRUE(page.Lines(facts).contains(QStringLiteral("<title>zulPrinter v1.2</title>"))) << "the same second";
    facts.Now = QDateTime(QDate(2024, 5, 17), QTime(9, 5, 4));
    EXPECT_EQ(page.Lines(facts), QStringList(QStringLiteral("<p>2024-05-17 09:05:04 http://127.0.0.1:8001</p>")));
    facts.LocalPort = 443;
    facts.Host = QStringLiteral("sklep:443");
    EXPECT_EQ(page.Lines(facts), QStringList(QStringLiteral("<p>2024-05-17 09:05:04 https://sklep:443</p>")));

    QFile::remove(file);
    facts.Now = QDateTime(QDate(2024, 5, 17), QTime(9, 5, 5));
    EXPECT_TRUE(page.Lines(facts).contains(QStringLiteral("<title>zulPrinter v1.2</title>")));
}

// The built-in page in a browser without the internet: it shows the program and asks for the
// cash state with nothing but what the program served.
TEST_F(HttpServer, TheStatusPageWorksInABrowserWithoutTheInternet)
{
    if (HeadlessBrowser::Program().isEmpty())
        GTEST_SKIP() << "chromium is not installed (it is in install/packages.txt)";
    startServer("");
    HeadlessBrowser browser;
    ASSERT_TRUE(browser.open(QStringLiteral("http://127.0.0.1:%1/").arg(fPort)));
    const QString shown = browser.evaluate(QStringLiteral("document.title + '|' + document.body.innerText"));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("zulPrinter v1.2|zulPrinter v1.2\n\nDate: "))) << qPrintable(shown);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Stan kasy"))) << qPrintable(shown);

    browser.evaluate(QStringLiteral("document.getElementById('stankasy').click()"));
    // The answer's own line break shows as a plain one.
    EXPECT_EQ(browser.alerts(2), QStringList({QStringLiteral("+OK"), QStringLiteral("{\"result\":\"+OK\"}\n")}));
}

// The built-in password is known to everyone: it works only for a request of this machine's
// own, never for a page of another site in the user's browser or a peer elsewhere. A
// password of the user's own works from anywhere, with the open cross-site answers.
TEST_F(HttpServer, TheBuiltInPasswordWorksOnlyForThisMachinesOwnRequests)
{
    THTTPMonitor &monitor = startServer(QByteArray());
    const QString builtIn = QStringLiteral("QormaTelix");
    const QUrlQuery ask = query({{QStringLiteral("cmd"), QStringLiteral("#INTRANSACTION")}, {QStringLiteral("password"), builtIn}});
    const QByteArray own = "http://127.0.0.1:" + QByteArray::number(fPort);
    const QByteArray refusal =
        QString::fromUtf8("{\"error\":\"Hasło domyślne działa tylko na tym komputerze: ustaw własne hasło "
                          "(HTTPServerPass)!\"}\r\n").toUtf8();
    struct Case
    {
        HttpClient::Headers Headers;
        bool Accepted;
    };
    const Case cases[] = {
        {{}, true},
        {{{"Origin", own}}, true},
        {{{"Origin", "http://localhost:" + QByteArray::number(fPort)}}, true},
        {{{"Origin", "http://sklep.example"}}, false},
        {{{"Origin", "null"}}, false},
        {{{"Origin", "http://127.0.0.1:1"}}, false},
        // A name of another site that resolves to this machine.
        {{{"Host", "sklep.example:" + QByteArray::number(fPort)}}, false},
        {{{"Host", "[::1]:" + QByteArray::number(fPort)}}, true},
        {{{"Host", "LocalHost"}}, true},
        {{{"Host", "127.0.0.1:80x"}}, false},
        {{{"Host", "[::1]x"}}, false},
        {{{"Host", "127.0.0.1@sklep.example"}}, false},
        // What a browser sends for an image, a script or a link: no Origin, but the page it
        // came from and whether it crosses sites.
        {{{"Referer", "http://evil.example/page.html"}, {"Sec-Fetch-Site", "cross-site"}}, false},
        {{{"Referer", "http://evil.example/page.html"}}, false},
        {{{"Sec-Fetch-Site", "cross-site"}}, false},
        {{{"Sec-Fetch-Site", "same-site"}}, false},
        {{{"Referer", "http://127.0.0.1:1/page.html"}}, false},
        {{{"Referer", own + "/page.html"}, {"Sec-Fetch-Site", "same-origin"}}, true},
        {{{"Sec-Fetch-Site", "none"}}, true},
    };
    for (const Case &c : cases) {
        const HttpReply reply = fClient->get(ask, c.Headers);
        EXPECT_EQ(reply.Status, c.Accepted ? 200 : 403) << (c.Headers.empty() ? "" : c.Headers[0].second.constData());
        EXPECT_EQ(reply.Body, c.Accepted ? QByteArray("{\"result\":\"+OK#0\"}\r\n") : refusal);
    }
    monitor.Connections().setLocalPeerTest([](const QHostAddress &) { return false; });
    EXPECT_EQ(fClient->get(ask).Status, 403);
    EXPECT_EQ(jobCount(), 0);

    fService->CONFIG().fHTTPPassword = QStringLiteral("własne");
    monitor.Connections().setLocalPeerTest([](const QHostAddress &) { return false; });
    const HttpReply reply = fClient->get(
        query({{QStringLiteral("cmd"), QStringLiteral("#INTRANSACTION")}, {QStringLiteral("password"), QStringLiteral("własne")}}),
        {{"Origin", "http://sklep.example"}});
    EXPECT_EQ(reply.Body, "{\"result\":\"+OK#0\"}\r\n");
    EXPECT_EQ(reply.AllowOrigin, "*");
    EXPECT_EQ(monitor.Password(), QStringLiteral("własne"));
}

// Documents come whole in the query of a GET, from the address's query alone for a POST (a
// command script from the form body too); each is stored under a name of its own and
// answered with its job's id, and its file goes.
TEST_F(HttpServer, PostedDocumentsAreStoredAsJobsAndAnsweredWithTheirIds)
{
    startServer();
    const QString pdf = QStringLiteral("JVBERi0xLjQK]]><receipt/>");
    EXPECT_EQ(fClient->get(query({{QStringLiteral("cmd"), QStringLiteral("printpdf")},
                                  {QStringLiteral("password"), QStringLiteral("tajne")},
                                  {QStringLiteral("data"), pdf}})).Body,
              "{\"id\":\"1\"}\r\n");
    EXPECT_EQ(fClient->post(query({{QStringLiteral("cmd"), QStringLiteral("printhtml")},
                                   {QStringLiteral("password"), QStringLiteral("tajne")},
                                   {QStringLiteral("width"), QStringLiteral("80\" rotate=\"1")},
                                   {QStringLiteral("data"), QStringLiteral("<b>Zażółć</b>")}}),
                            QByteArray()).Body,
              "{\"id\":\"2\"}\r\n");
    // A POST's document in the form body alone queues nothing.
    EXPECT_EQ(fClient->post(query({{QStringLiteral("cmd"), QStringLiteral("parsexml")},
                                   {QStringLiteral("password"), QStringLiteral("tajne")}}),
                            "data=%3Croot%2F%3E").Body,
              "");
    EXPECT_EQ(fClient->post(query({{QStringLiteral("cmd"), QStringLiteral("parsein")},
                                   {QStringLiteral("password"), QStringLiteral("tajne")}}),
                            "data=%23INTRANSACTION").Body,
              "{\"id\":\"3\"}\r\n");
    EXPECT_EQ(jobCount(), 3);
    // Every job and document keeps the channel it came through.
    const auto sources = fService->Database()->GetRows(
        QStringLiteral("SELECT psource FROM zul_data UNION ALL SELECT psource FROM zul_receipts"));
    int32_t rows = 0;
    for (; sources && !sources->GetEOF(); sources->Next(), ++rows)
        EXPECT_EQ(sources->GetFields(0), QString::number(ZulJobSource::Http));
    EXPECT_EQ(rows, 5);
    const auto jobs = fService->Database()->GetRows(QStringLiteral("SELECT pdata, pstatus FROM zul_data ORDER BY id"));
    EXPECT_EQ(jobs->GetFields(0),
              QStringLiteral("<root><receipts><receipt type=\"document\"><file type=\"pdf\"><![CDATA[JVBERi0xLjQK]]]]><![CDATA[>"
                             "<receipt/>]]></file></receipt></receipts></root>"));
    jobs->Next();
    EXPECT_EQ(jobs->GetFields(0),
              QStringLiteral("<root><receipts><receipt type=\"document\"><file type=\"html\" width=\"80&quot; "
                             "rotate=&quot;1\" height=\"\" rotate=\"\"><![CDATA[<b>Zażółć</b>]]></file></receipt>"
                             "</receipts></root>"));
    jobs->Next();
    EXPECT_EQ(jobs->GetFields(0), QStringLiteral("#INTRANSACTION"));
    // Each document is one "document" receipt whose file holds the data as it came.
    const auto documents = documentRows(*fService);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_TRUE(documents[0][QStringLiteral("pdata")].contains(QStringLiteral("JVBERi0xLjQK]]]]><![CDATA[><receipt/>")));
    // The script's answers stay beside its file; the files themselves go.
    const QStringList left = importFiles();
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].endsWith(QStringLiteral(".out")));
    EXPECT_EQ(fTree.read(fTree.dataFolder() + QStringLiteral("xml/") + left[0]), QStringLiteral("+OK#0\r\n"));
}

// A document holding a NUL character, which no text column stores, is refused once with its
// code, never answered with the database's error; its row keeps the text with the NUL shown.
TEST_F(HttpServer, ADocumentHoldingANulCharacterIsRefusedWithItsCode)
{
    startServer();
    const QString data = QStringLiteral("<root>") + QChar(0) +
                         QStringLiteral("<receipts><receipt><item name=\"x\"/></receipt></receipts></root>");
    EXPECT_EQ(fClient->get(query({{QStringLiteral("cmd"), QStringLiteral("parsexml")},
                                  {QStringLiteral("password"), QStringLiteral("tajne")},
                                  {QStringLiteral("data"), data}})).Body,
              "{\"id\":\"-7\"}\r\n");
    ASSERT_EQ(jobCount(), 1);
    const auto jobs = fService->Database()->GetRows(QStringLiteral("SELECT pstatus, perrorcode, pdata FROM zul_data"));
    EXPECT_EQ(jobs->GetFields(0), QString::number(ZulJobStatus::Failed));
    EXPECT_EQ(jobs->GetFields(1), QStringLiteral("-7"));
    EXPECT_TRUE(jobs->GetFields(2).contains(QStringLiteral("<root>[NUL]<receipts>"))) << qPrintable(jobs->GetFields(2));
    EXPECT_TRUE(documentRows(*fService).empty());
}

TEST_F(HttpServer, TheJobTablesAreReadBackNewestFirstAPageAtATime)
{
    startServer();
    for (int i = 0; i < 12; ++i)
        command(QStringLiteral("#RECEIPT#\n#ITEM#Bułka %1#1.00#1\n#COMMIT#").arg(i));
    const auto get = [this](std::initializer_list<std::pair<QString, QString>> lParams) {
        QUrlQuery q = query(lParams);
        q.addQueryItem(QStringLiteral("password"), QStringLiteral("tajne"));
        return fClient->get(q).Body;
    };
    const QByteArray page = get({{QStringLiteral("cmd"), QStringLiteral("gethistory")},
                                 {QStringLiteral("type"), QStringLiteral("documents")},
                                 {QStringLiteral("limit"), QStringLiteral("0")},
                                 {QStringLiteral("start"), QStringLiteral("-5")}});
    EXPECT_TRUE(page.startsWith("[{\"id\":\"12\",\"status\":\"2\",\"date\":\"")) << page.constData();
    EXPECT_EQ(page.count("{\"id\":"), 10);
    EXPECT_TRUE(page.contains("{\"id\":\"3\",") && !page.contains("{\"id\":\"2\","));
    EXPECT_TRUE(page.endsWith("}]\r\n"));

    const QByteArray second = get({{QStringLiteral("cmd"), QStringLiteral("gethistory")},
                                   {QStringLiteral("type"), QStringLiteral("documents")},
                                   {QStringLiteral("limit"), QStringLiteral("5")},
                                   {QStringLiteral("start"), QStringLiteral("10")}});
    EXPECT_EQ(second.count("{\"id\":"), 2);

    const QByteArray document = get({{QStringLiteral("cmd"), QStringLiteral("getdocument")}, {QStringLiteral("id"), QStringLiteral("1")}});
    EXPECT_TRUE(document.startsWith("{\"id\":\"1\",\"status\":\"2\",\"date\":\"")) << document.constData();
    EXPECT_TRUE(document.contains(",\"source\":\"6\",\"type\":\"1\",\"send\":\"0\",\"errorcode\":\"0\",\"errorstr\":\"\","
                                  "\"nodoc\":"));
    EXPECT_TRUE(document.endsWith(QString::fromUtf8(",\"dat\":\"RECEIPT#\\r\\nITEM#Bułka 0#1.00#1\\r\\nCOMMIT#\\r\\n\"}\r\n").toUtf8()))
        << document.constData();
    EXPECT_EQ(get({{QStringLiteral("cmd"), QStringLiteral("getdocument")}, {QStringLiteral("id"), QStringLiteral("99")}}), "{}\r\n");
    EXPECT_EQ(get({{QStringLiteral("cmd"), QStringLiteral("gethistory")}, {QStringLiteral("id"), QStringLiteral("x")}}), "[]\r\n");
    EXPECT_EQ(get({{QStringLiteral("cmd"), QStringLiteral("gethistory")}, {QStringLiteral("type"), QStringLiteral("inne")}}), "");
}

// lRequest sent on a connection of its own; its answer is read from the socket.
std::unique_ptr<QTcpSocket> sendRequest(uint16_t lPort, const QByteArray &lRequest)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, lPort);
    socket->write(lRequest);
    return socket;
}

// Whether lAnswer holds a whole answer: its head and the body its Content-Length gives.
bool wholeAnswer(const QByteArray &lAnswer)
{
    const qsizetype headEnd = lAnswer.indexOf("\r\n\r\n");
    static const QRegularExpression kLength(QStringLiteral("\r\nContent-Length: (\\d+)\r\n"));
    const QRegularExpressionMatch length = kLength.match(QString::fromLatin1(lAnswer.left(headEnd + 2)));
    return headEnd >= 0 && length.hasMatch() && lAnswer.size() - headEnd - 4 >= length.captured(1).toLongLong();
}

// While a command serves events as a device's wait does, the status page, the greeting and the
// clock are answered at once, as the interpreter answers them; a request that needs the device
// waits until the command has ended and runs after it.
TEST_F(HttpServer, RequestsThatNeedNoDeviceAreAnsweredInsideADevicesWaitAndTheOthersWaitTheirTurn)
{
    QStringList order;
    std::unique_ptr<QTcpSocket> greeting;
    std::unique_ptr<QTcpSocket> page;
    std::unique_ptr<QTcpSocket> device;
    QByteArray greeted;
    QByteArray paged;
    startServerWith([&](TZulCommandSession &, QStringList &lAnswers, const TZulCommandLine &lLine) {
        order << QStringLiteral("start ") + lLine.Name;
        if (lLine.Name == u"SLOW") {
            device = sendRequest(fPort, "GET /?cmd=%23FAST&password=tajne HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            greeting = sendRequest(fPort, "GET /?cmd=%23HELLO%0A%23DATE&password=tajne HTTP/1.1\r\n"
                                          "Host: 127.0.0.1\r\n\r\n");
            page = sendRequest(fPort, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            QElapsedTimer waited;
            waited.start();
            while (!(wholeAnswer(greeted) && wholeAnswer(paged)) && waited.elapsed() < zultest::kWaitMs) {
                fService->ProcessMessages();
                greeted += greeting->readAll();
                paged += page->readAll();
                QThread::msleep(1);
            }
        }
        order << QStringLiteral("end ") + lLine.Name;
        lAnswers << QStringLiteral("+OK#") + lLine.Name;
        return false;
    });

    EXPECT_EQ(command(QStringLiteral("#SLOW")), "{\"result\":\"+OK#SLOW\"}\r\n");
    EXPECT_TRUE(greeted.startsWith("HTTP/1.1 200 OK\r\n")) << greeted.constData();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\r\n\\{\"result\":\"\\+OK#zulPrinter v1\\.2\\\\r\\\\n"
                                                  "\\+OK#\\d{4}-\\d\\d-\\d\\d\"\\}\r\n$"))
                    .match(QString::fromUtf8(greeted))
                    .hasMatch())
        << greeted.constData();
    EXPECT_TRUE(paged.startsWith("HTTP/1.1 200 OK\r\n")) << paged.constData();
    QByteArray fast;
    ASSERT_TRUE(zultest::serveEventsUntil([&] { return wholeAnswer(fast += device->readAll()); }));
    EXPECT_TRUE(fast.endsWith("{\"result\":\"+OK#FAST\"}\r\n")) << fast.constData();
    EXPECT_EQ(order, (QStringList{"start SLOW", "end SLOW", "start FAST", "end FAST"}));
}

// An error raised inside a request is answered and logged, and the server goes on; no
// password reaches the log, neither the request's nor one sent to the language.
TEST_F(HttpServer, AnErrorIsAnsweredAndLoggedAndNoPasswordIsLogged)
{
    startServerWith([](TZulCommandSession &, QStringList &lAnswers, const TZulCommandLine &lLine) -> bool {
        if (lLine.Text.contains(QLatin1String("BOOM")))
            throw std::runtime_error("awaria");
        lAnswers.append(QStringLiteral("+OK"));
        return false;
    });
    EXPECT_EQ(command(QStringLiteral("#DATE\n#BOOM")), "{\"error\":\"Exception - Msg: awaria\"}\r\n");
    EXPECT_EQ(command(QStringLiteral("#DATE")), "{\"result\":\"+OK\"}\r\n");
    command(QStringLiteral("#PASSWORD#sekretne"));
    const QString log = fTree.read(fTree.logFile("logsA-"));
    EXPECT_TRUE(log.contains(QStringLiteral("HTTP:Error: awaria"))) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("tajne")));
    EXPECT_FALSE(log.contains(QStringLiteral("sekretne")));
}

} // namespace
