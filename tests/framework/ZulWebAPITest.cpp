// TZulWebApi against an HTTP peer of the test's own: what the post carries, what a reply
// makes happen (alerts, files, commands to the application object), which files a reply may
// not write, the order in which base addresses are tried, and requests made during a check.
#include "framework/ZulWebAPI.h"

#include "framework/ZulAlerts.h"
#include "framework/ZulBaseApp.h"
#include "core/ZulError.h"
#include "tests/framework/ZulHttpTestPeer.h"
#include "tests/framework/ZulTestApp.h"
#include "core/ZulXMLReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace {

using ZulTest::HttpPeer;
using ZulTest::RunAside;
using ZulTest::WaitUntil;

// The application object: keeps the commands handed to it.
class RecordingApp : public TZulSimpleApp
{
public:
    void WebAPIResultParseNode(const QString &CMD, IXMLNode *lNode) override
    {
        std::lock_guard lock(fLock);
        fCommands.append(CMD + QLatin1Char(':') + lNode->getAttr(QStringLiteral("name"), QString()));
    }
    QStringList commands() const
    {
        std::lock_guard lock(fLock);
        return fCommands;
    }

private:
    mutable std::mutex fLock;
    QStringList fCommands;
};

// The program as the worker sees it: a data folder of the test's own, "{@pathdata}" as the
// only text variable, and every alert and error box kept.
class RecordingHost : public TZulWebApiHost
{
public:
    QStringList urls;
    QTemporaryDir data;
    RecordingApp app;

    QStringList ServiceUrls() const override { return urls; }
    QList<std::pair<QString, QString>> InstallationFields() const override
    {
        return {{QStringLiteral("appname"), QStringLiteral("zulPrinter")}, {QStringLiteral("appversion"), QStringLiteral("3.1")},
                {QStringLiteral("appcoreversion"), QStringLiteral("10")}, {QStringLiteral("appplatform"), QStringLiteral("Windows")},
                {QStringLiteral("appbit"), QStringLiteral("32bit")}, {QStringLiteral("lang"), QStringLiteral("pl")},
                {QStringLiteral("country"), QStringLiteral("PL")}, {QStringLiteral("appid"), QStringLiteral("zul")},
                {QStringLiteral("developer"), QStringLiteral("0")}};
    }
    void SendMessageAlert(int32_t lType, const QString &lMsg1, const QString &lMsg2, const QString &lMsg3) override
    {
        std::lock_guard lock(fLock);
        fAlerts.append(QString::number(lType) + QLatin1Char('|') + lMsg1 + QLatin1Char('|') + lMsg2 + QLatin1Char('|') + lMsg3);
    }
    void ShowMessageError(const QString &lMsg) override
    {
        std::lock_guard lock(fLock);
        fErrors.append(lMsg);
    }
    QString ExpandFileName(const QString &lName) const override
    {
        return QString(lName).replace(QStringLiteral("{@pathdata}"), data.path() + QLatin1Char('/'));
    }
    QString DataFolder() const override { return data.path() + QLatin1Char('/'); }
    TZulBaseApp *MainApp() const override { return const_cast<RecordingApp *>(&app); }
    void SaveRefused(const QString &lName) const override
    {
        std::lock_guard lock(fLock);
        fRefused.append(lName);
    }

    QStringList alerts() const
    {
        std::lock_guard lock(fLock);
        return fAlerts;
    }
    QStringList errors() const
    {
        std::lock_guard lock(fLock);
        return fErrors;
    }
    // The names of the files a reply's "save" was refused, as given to the host.
    QStringList refused() const
    {
        std::lock_guard lock(fLock);
        return fRefused;
    }

private:
    mutable std::mutex fLock;
    QStringList fAlerts;
    QStringList fErrors;
    mutable QStringList fRefused;
};

// The form fields of a multipart body, "name=value" in order.
QStringList formFields(const QByteArray &lBody)
{
    QStringList fields;
    for (const QByteArray &part : lBody.split('\n')) {
        const qsizetype at = part.indexOf("name=\"");
        if (at < 0)
            continue;
        const qsizetype end = part.indexOf('"', at + 6);
        const QByteArray name = part.mid(at + 6, end - at - 6);
        const qsizetype valueAt = lBody.indexOf("\r\n\r\n", lBody.indexOf(part)) + 4;
        const QByteArray value = lBody.mid(valueAt, lBody.indexOf("\r\n--", valueAt) - valueAt);
        fields.append(QString::fromUtf8(name + '=' + value));
    }
    return fields;
}

class ZulWebApiTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fPeer.listen());
        fWorker = new TZulWebApi(&fHost);
    }
    void TearDown() override
    {
        fWorker->setEnabled(false);
        EXPECT_TRUE(TZulThread::TerminateAllThread(10000));
        EXPECT_EQ(TZulWebApi::Instance(), nullptr);
    }
    QString base(const char *lPath) const { return QString::fromLatin1(fPeer.url() + lPath); }
    void answer(const QByteArray &lXml)
    {
        fPeer.handler = [lXml](const HttpPeer::Request &) {
            return HttpPeer::Reply{200, "Content-Type: text/xml; charset=utf-8\r\n", lXml, -1, false};
        };
    }

    HttpPeer fPeer;
    RecordingHost fHost;
    TZulWebApi *fWorker = nullptr;
};

TEST_F(ZulWebApiTest, PostsTheInstallationAndCarriesOutTheReply)
{
    EXPECT_EQ(TZulWebApi::Instance(), fWorker);
    answer("<root><result>7</result><resultvalue> v1 </resultvalue><resultvalue2>v2</resultvalue2>"
           "<results>a=1\r\n b=2 </results>"
           "<save><file name=\"{@pathdata}note.txt\"/>Dzień dobry</save>"
           "<command name=\"ShowMessage\"><param name=\"p1\">informacja</param></command>"
           "<command name=\"showmessageerror\"><param name=\"body\">błąd</param><param name=\"p1\">nie to</param></command>"
           "<command name=\"run\"><param name=\"p1\">https://zul.example/</param></command>"
           "<command name=\"pascal\"><param name=\"p1\">ShowMessage('x');</param></command>"
           "<command name=\"questionmessage\"><param name=\"msg\">Pobrać?</param><param name=\"title\">Nowa wersja</param>"
           "<param name=\"url\">https://zul.example/get</param></command>"
           "<command name=\"questionmessage\"><param name=\"title\">bez pytania</param></command>"
           "<command name=\"setoption\"><param name=\"p1\">x</param></command>"
           "<command name=\"terminate\"/></root>");
    QStringList fields{QStringLiteral("order = 12 "), QStringLiteral("no field line"), QStringLiteral("=skipped")};
    QString value, value2;
    const int32_t result = RunAside([&] { return fWorker->PostRequest(base("/api/check"), fields, value, value2); });

    EXPECT_EQ(result, 7);
    EXPECT_EQ(value, QStringLiteral("v1"));
    EXPECT_EQ(value2, QStringLiteral("v2"));
    EXPECT_EQ(fields, (QStringList{QStringLiteral("a=1"), QStringLiteral("b=2")}));

    const auto requests = fPeer.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/check");
    EXPECT_EQ(requests[0].headers.value("user-agent"), "Zulv2");
    EXPECT_EQ(formFields(requests[0].body),
              (QStringList{QStringLiteral("appname=zulPrinter"), QStringLiteral("appversion=3.1"), QStringLiteral("appcoreversion=10"),
                           QStringLiteral("appplatform=Windows"), QStringLiteral("appbit=32bit"), QStringLiteral("lang=pl"),
                           QStringLiteral("country=PL"), QStringLiteral("appid=zul"), QStringLiteral("developer=0"),
                           QStringLiteral("order=12")}));
    EXPECT_TRUE(requests[0].body.contains("Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit"));

    QFile note(fHost.data.filePath(QStringLiteral("note.txt")));
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_EQ(note.readAll(), "\xef\xbb\xbf" "Dzie\xc5\x84 dobry\r\n");

    EXPECT_EQ(fHost.alerts(),
              (QStringList{QStringLiteral("0|informacja||"), QStringLiteral("1|błąd||"),
                           QStringLiteral("302|https://zul.example/||"), QStringLiteral("303|ShowMessage('x');||"),
                           QStringLiteral("304|Pobrać?|Nowa wersja|https://zul.example/get"), QStringLiteral("300|||")}));
    EXPECT_EQ(fHost.app.commands(),
              (QStringList{QStringLiteral("showmessage:ShowMessage"), QStringLiteral("showmessageerror:showmessageerror"),
                           QStringLiteral("run:run"), QStringLiteral("pascal:pascal"),
                           QStringLiteral("questionmessage:questionmessage"), QStringLiteral("questionmessage:questionmessage"),
                           QStringLiteral("setoption:setoption"), QStringLiteral("terminate:terminate")}));
}

// A list whose first line is no name=value line goes whole as the field "xml"; "@name"
// lines send a local file.
TEST_F(ZulWebApiTest, SendsXmlAndFileFields)
{
    answer("<root/>");
    QStringList xml{QStringLiteral("<order>"), QStringLiteral("a=1"), QStringLiteral("</order>")};
    QString value, value2;
    RunAside([&] { return fWorker->PostRequest(base("/x"), xml, value, value2); });
    EXPECT_EQ(formFields(fPeer.requests().value(0).body).last(), QStringLiteral("xml=<order>\r\na=1\r\n</order>\r\n"));

    QFile upload(fHost.data.filePath(QStringLiteral("log.bin")));
    ASSERT_TRUE(upload.open(QIODevice::WriteOnly));
    upload.write(QByteArray("\x01\x02", 2));
    upload.close();
    QStringList files{QStringLiteral("kind=log"), QStringLiteral("@attachment=") + upload.fileName()};
    RunAside([&] { return fWorker->PostRequest(base("/x"), files, value, value2); });
    const QByteArray body = fPeer.requests().value(1).body;
    EXPECT_TRUE(body.contains("name=\"attachment\"; filename=\"log.bin\"\r\nContent-Type: application/octet-stream\r\n"
                              "Content-Transfer-Encoding: 8bit\r\n\r\n\x01\x02\r\n--"))
        << body.constData();
}

// A reply may write files only inside the data folder.
TEST_F(ZulWebApiTest, RefusesFilesOutsideTheDataFolder)
{
    QTemporaryDir outside;
    const QString names[] = {QStringLiteral("../escape.txt"), QStringLiteral("{@pathdata}sub/../../escape.txt"),
                             outside.filePath(QStringLiteral("abs.txt")), QStringLiteral("{@pathdata}..\\escape.txt"),
                             QString(), QStringLiteral("plain.txt"), QStringLiteral("{@pathdata}kept.txt")};
    QByteArray reply = "<root>";
    for (const QString &name : names)
        reply += "<save><file name=\"" + name.toUtf8() + "\"/>x</save>";
    reply += "</root>";
    QStringList fields;
    QString value, value2;
    EXPECT_EQ(fWorker->ParseReply(QString::fromUtf8(reply), fields, value, value2), 0);

    QDir data(fHost.data.path());
    EXPECT_EQ(data.entryList(QDir::Files), (QStringList{QStringLiteral("kept.txt"), QStringLiteral("plain.txt")}));
    data.cdUp();
    EXPECT_FALSE(data.exists(QStringLiteral("escape.txt")));
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    // Each refusal goes to the host, which has the program's main log say it.
    QStringList refused;
    for (int i = 0; i < 4; ++i)
        refused.append(fHost.ExpandFileName(names[i]));
    EXPECT_EQ(fHost.refused(), refused);
}

// A reply's commands are carried out up to the bound, in order; the rest are refused with
// one warning.
TEST_F(ZulWebApiTest, CarriesOutNoMoreCommandsOfOneReplyThanTheBound)
{
    const int32_t sent = TZulWebApi::kMaxReplyCommands + 50;
    QByteArray reply = "<root>";
    for (int32_t i = 0; i < sent; ++i)
        reply += "<command name=\"c" + QByteArray::number(i) + "\"/>";
    reply += "</root>";
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &lMessage) { warnings.append(lMessage); });
    QStringList fields;
    QString value, value2;
    fWorker->ParseReply(QString::fromUtf8(reply), fields, value, value2);
    qInstallMessageHandler(previous);

    const QStringList commands = fHost.app.commands();
    ASSERT_EQ(commands.size(), TZulWebApi::kMaxReplyCommands);
    EXPECT_EQ(commands.back(), QStringLiteral("c%1:c%1").arg(TZulWebApi::kMaxReplyCommands - 1));
    EXPECT_EQ(warnings, QStringList{QStringLiteral("web service reply: 50 commands past the first 100 refused")});
}

// A name reached through a symbolic link in the data folder is not written, wherever the link
// leads: the file it leads to and the folder outside stay as they were.
TEST_F(ZulWebApiTest, WritesNoFileThroughALink)
{
    QTemporaryDir outside;
    const QString kept = fHost.data.filePath(QStringLiteral("config.ini"));
    QFile config(kept);
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[Settings]\r\n");
    config.close();
    ASSERT_TRUE(QFile::link(kept, fHost.data.filePath(QStringLiteral("cfglink"))));
    ASSERT_TRUE(QFile::link(outside.path(), fHost.data.filePath(QStringLiteral("outlink"))));
    QStringList fields;
    QString value, value2;
    fWorker->ParseReply(QStringLiteral("<root><save><file name=\"cfglink\"/><file name=\"outlink/x.txt\"/>"
                                       "<file name=\"{@pathdata}outlink/y.txt\"/><file name=\"own.txt\"/>x</save></root>"),
                        fields, value, value2);
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_EQ(config.readAll(), "[Settings]\r\n");
    EXPECT_TRUE(QFileInfo(fHost.data.filePath(QStringLiteral("cfglink"))).isSymLink());
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    EXPECT_TRUE(QFile::exists(fHost.data.filePath(QStringLiteral("own.txt"))));
    EXPECT_EQ(fHost.refused(), (QStringList{QStringLiteral("cfglink"), QStringLiteral("outlink/x.txt"),
                                            fHost.data.filePath(QStringLiteral("outlink/y.txt"))}));
}

TEST_F(ZulWebApiTest, RefusesRepliesThatAreNoXml)
{
    QStringList fields;
    QString value, value2;
    EXPECT_THROW(fWorker->ParseReply(QStringLiteral("Service Unavailable"), fields, value, value2), ZulError);
    EXPECT_THROW(fWorker->ParseReply(QStringLiteral("<root><result>"), fields, value, value2), ZulError);
    EXPECT_EQ(fWorker->ParseReply(QStringLiteral("<root><result>x</result><other/></root>"), fields, value, value2), 0);
}

// Refused connections, error statuses and replies that are no XML each move on to the next
// address; the first good one ends the check.
TEST_F(ZulWebApiTest, TriesTheAddressesInOrder)
{
    auto closed = std::make_unique<HttpPeer>();
    ASSERT_TRUE(closed->listen());
    const QString refused = QString::fromLatin1(closed->url() + "/");
    closed.reset();
    fPeer.handler = [](const HttpPeer::Request &lRequest) {
        if (lRequest.target.startsWith("/status/"))
            return HttpPeer::Reply{503, "", "<root><command name=\"never\"/></root>", -1, false};
        if (lRequest.target.startsWith("/text/"))
            return HttpPeer::Reply{200, "", "maintenance", -1, false};
        return HttpPeer::Reply{200, "", "<root><command name=\"reached\"/></root>", -1, false};
    };
    fHost.urls = QStringList{refused, base("/status/"), base("/text/"), base("/good/"), base("/later/")};
    fWorker->ManualCheck();
    ASSERT_TRUE(WaitUntil([this] { return !fHost.app.commands().isEmpty(); }));

    QStringList targets;
    for (const HttpPeer::Request &request : fPeer.requests())
        targets.append(QString::fromLatin1(request.target));
    EXPECT_EQ(targets, (QStringList{QStringLiteral("/status/ZulAPIv2/check"), QStringLiteral("/text/ZulAPIv2/check"),
                                    QStringLiteral("/good/ZulAPIv2/check")}));
    EXPECT_TRUE(formFields(fPeer.requests().last().body).contains(QStringLiteral("manual=1")));
    EXPECT_EQ(fHost.app.commands(), QStringList{QStringLiteral("reached:reached")});
    EXPECT_TRUE(fHost.errors().isEmpty());
}

TEST_F(ZulWebApiTest, OnlyAManualCheckReportsThatNoAddressAnswered)
{
    auto closed = std::make_unique<HttpPeer>();
    ASSERT_TRUE(closed->listen());
    fHost.urls = QStringList{QString::fromLatin1(closed->url() + "/"), QString::fromLatin1(closed->url() + "/again/")};
    closed.reset();

    EXPECT_FALSE(RunAside([this] { return fWorker->GetCheck(false, true); }));
    EXPECT_TRUE(fHost.errors().isEmpty());
    EXPECT_FALSE(RunAside([this] { return fWorker->GetCheck(true, true); }));
    ASSERT_EQ(fHost.errors().size(), 1);
    EXPECT_TRUE(fHost.errors()[0].startsWith(QStringLiteral("Wystąpił problem w komunikacji z serwerem. %1%#\r\nMsg:")))
        << qPrintable(fHost.errors()[0]);
    EXPECT_GT(fHost.errors()[0].size(), 55);
}

TEST_F(ZulWebApiTest, WithoutAnAddressNothingIsCalledAndAManualCheckSaysNoneIsSet)
{
    EXPECT_FALSE(RunAside([this] { return fWorker->GetCheck(false, true); }));
    EXPECT_TRUE(fHost.errors().isEmpty());
    EXPECT_FALSE(RunAside([this] { return fWorker->GetCheck(true, true); }));
    EXPECT_EQ(fHost.errors(), QStringList{QStringLiteral("Wystąpił problem w komunikacji z serwerem. %1%#\r\nMsg:"
                                                         "Nie ustawiono adresu usługi sieciowej producenta (webapi w "
                                                         "program.xml)")});
    EXPECT_TRUE(fPeer.requests().isEmpty());
}

// A check asked for while one runs is not lost: it runs once the first has ended.
TEST_F(ZulWebApiTest, ServesARequestMadeDuringACheck)
{
    fHost.urls = QStringList{base("/")};
    int served = 0;
    fPeer.handler = [this, &served](const HttpPeer::Request &) {
        if (++served == 1)
            fWorker->ManualCheck();
        return HttpPeer::Reply{200, "", "<root><command name=\"c" + QByteArray::number(served) + "\"/></root>", -1, false};
    };
    fWorker->AutoCheck();
    ASSERT_TRUE(WaitUntil([this] { return fHost.app.commands().size() == 2; }));
    const auto requests = fPeer.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(formFields(requests[0].body).contains(QStringLiteral("manual=0")));
    EXPECT_TRUE(formFields(requests[1].body).contains(QStringLiteral("manual=1")));
    EXPECT_TRUE(formFields(requests[1].body).contains(QStringLiteral("show=1")));
}

// ---- The host over the application base object --------------------------------------------

TEST(ZulAppWebApiHost, ReadsTheProgramAndItsFolders)
{
    ZulTest::StartedApp started;
    ASSERT_TRUE(started.app->Initialized());
    TZulAppWebApiHost host(started.app.get());
    const auto fields = host.InstallationFields();
    ASSERT_EQ(fields.size(), 9);
    EXPECT_EQ(fields[0], std::make_pair(QStringLiteral("appname"), QStringLiteral("Test")));
    EXPECT_EQ(fields[1], std::make_pair(QStringLiteral("appversion"), QStringLiteral("1.0")));
    EXPECT_EQ(fields[8], std::make_pair(QStringLiteral("developer"), QStringLiteral("0")));
    EXPECT_EQ(host.ServiceUrls(), started.app->URLS());
    EXPECT_EQ(host.ExpandFileName(QStringLiteral("{@pathdata}note.txt")), started.app->PATH.DATA + QStringLiteral("note.txt"));
    EXPECT_EQ(host.MainApp(), started.app->MainApp());
}

}  // namespace
