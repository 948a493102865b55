// TZulWebClient against an HTTP peer of the test's own on loopback: the form and headers on
// the wire, cookies kept or not, what an error status, a refused connection, an answer past
// the cap and a stop give back, and an answer saved to a device.
#include "framework/ZulWebClient.h"

#include "tests/framework/ZulHttpTestPeer.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ZulTest::HttpPeer;
using ZulTest::RunAside;

class ZulWebClientPeer : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(fPeer.listen()); }
    QString url(const char *lPath = "/api") const { return QString::fromLatin1(fPeer.url() + lPath); }
    void reply(int lStatus, const QByteArray &lBody, const QByteArray &lHeaders = "")
    {
        fPeer.handler = [=](const HttpPeer::Request &) { return HttpPeer::Reply{lStatus, lHeaders, lBody, -1, false}; };
    }
    HttpPeer fPeer;
};

TEST_F(ZulWebClientPeer, PostsTextAndFileFieldsWithItsHeaders)
{
    TZulWebClient client;
    client.Settings.UserAgent = QStringLiteral("ZULTEST");
    TZulWebForm form;
    form.addText(QStringLiteral("klucz"), QStringLiteral("zażółć"));
    form.addFile(QStringLiteral("plik"), QStringLiteral("a.bin"), QByteArray("\x00\xff", 2));
    const TZulWebAnswer answer =
        RunAside([&] { return client.Post(url(), form, {"Authorization: Basic YTpi", "X-Shop: 12"}); });
    ASSERT_TRUE(answer.Ok) << qPrintable(answer.Error);
    EXPECT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Text(), QStringLiteral("OK"));

    const auto requests = fPeer.requests();
    ASSERT_EQ(requests.size(), 1);
    const HttpPeer::Request &sent = requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/api");
    EXPECT_EQ(sent.headers.value("user-agent"), "ZULTEST");
    EXPECT_EQ(sent.headers.value("accept"), "text/html, */*");
    EXPECT_EQ(sent.headers.value("authorization"), "Basic YTpi");
    EXPECT_EQ(sent.headers.value("x-shop"), "12");
    EXPECT_FALSE(sent.headers.contains("expect"));
    EXPECT_TRUE(sent.headers.value("content-type").startsWith("multipart/form-data"));
    EXPECT_TRUE(sent.body.contains("Content-Disposition: form-data; name=\"klucz\"\r\n"
                                   "Content-Type: text/plain; charset=utf-8\r\n"
                                   "Content-Transfer-Encoding: 8bit\r\n\r\n"
                                   "za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87\r\n--"));
    EXPECT_TRUE(sent.body.contains(QByteArray("Content-Disposition: form-data; name=\"plik\"; filename=\"a.bin\"\r\n"
                                              "Content-Type: application/octet-stream\r\n"
                                              "Content-Transfer-Encoding: 8bit\r\n\r\n") +
                                   QByteArray("\x00\xff\r\n--", 5)));
}

// Without a form a POST or PUT sends its body as it is; a GET sends none.
TEST_F(ZulWebClientPeer, SendsEachMethodWithItsBody)
{
    struct Case
    {
        QByteArray method;
        QByteArray body;
        QByteArray wireBody;
    };
    const Case cases[] = {{"GET", "ignored", ""}, {"POST", "a=1", "a=1"}, {"PUT", "{}", "{}"}, {"POST", "", ""}};
    TZulWebClient client;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method.constData());
        TZulWebRequest request;
        request.Method = c.method;
        request.URL = url();
        request.Body = c.body;
        ASSERT_TRUE(RunAside([&] { return client.Send(request); }).Ok);
        const HttpPeer::Request sent = fPeer.requests().last();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.body, c.wireBody);
    }
}

TEST_F(ZulWebClientPeer, KeepsCookiesOnlyWhenAsked)
{
    reply(200, "OK", "Set-Cookie: sesja=7f3; Path=/\r\n");
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        TZulWebClient client;
        client.Settings.KeepCookies = keep;
        ASSERT_TRUE(RunAside([&] { return client.Get(url()); }).Ok);
        ASSERT_TRUE(RunAside([&] { return client.Get(url()); }).Ok);
        const auto requests = fPeer.requests();
        EXPECT_FALSE(requests[requests.size() - 2].headers.contains("cookie"));
        EXPECT_EQ(requests.last().headers.value("cookie"), keep ? "sesja=7f3" : "");
    }
}

TEST_F(ZulWebClientPeer, AnErrorStatusIsAnAnswerUnlessTheClientFailsOnIt)
{
    reply(500, "awaria", "Content-Type: text/plain\r\n");
    TZulWebClient client;
    const TZulWebAnswer answer = RunAside([&] { return client.Get(url()); });
    EXPECT_TRUE(answer.Ok);
    EXPECT_EQ(answer.Status, 500);
    EXPECT_EQ(answer.Body, "awaria");
    EXPECT_EQ(answer.ContentType, QStringLiteral("text/plain"));

    client.Settings.FailOnErrorStatus = true;
    const TZulWebAnswer failed = RunAside([&] { return client.Get(url()); });
    EXPECT_FALSE(failed.Ok);
    EXPECT_TRUE(failed.Error.contains(QStringLiteral("500"))) << qPrintable(failed.Error);
    EXPECT_TRUE(failed.Body.isEmpty());
}

// Every way a request ends without an answer gives the reason, never an empty success.
TEST_F(ZulWebClientPeer, FailuresSayWhy)
{
    auto closed = std::make_unique<HttpPeer>();
    ASSERT_TRUE(closed->listen());
    const QString closedUrl = QString::fromLatin1(closed->url() + "/x");
    closed.reset();
    TZulWebClient client;
    client.Settings.MaxAnswerBytes = 100;

    const TZulWebAnswer refused = RunAside([&] { return client.Get(closedUrl); });
    EXPECT_FALSE(refused.Ok);
    EXPECT_FALSE(refused.Error.isEmpty());

    const TZulWebAnswer badScheme = RunAside([&] { return client.Get(QStringLiteral("file:///etc/passwd")); });
    EXPECT_FALSE(badScheme.Ok);
    EXPECT_TRUE(badScheme.Body.isEmpty());

    reply(200, QByteArray(101, 'x'));
    const TZulWebAnswer tooLarge = RunAside([&] { return client.Get(url()); });
    EXPECT_FALSE(tooLarge.Ok);
    EXPECT_EQ(tooLarge.Error, TZulWebClient::kTooLarge);
    EXPECT_TRUE(tooLarge.Body.isEmpty());
    reply(200, QByteArray(100, 'x'));
    EXPECT_EQ(RunAside([&] { return client.Get(url()); }).Body.size(), 100);

    // A server that keeps the connection open without a word: the stop ends the wait long
    // before the stall time-out would.
    fPeer.handler = [](const HttpPeer::Request &) { return HttpPeer::Reply{200, "", "", -1, true}; };
    client.Stopping = [] { return true; };
    const TZulWebAnswer stopped = RunAside([&] { return client.Get(url()); });
    EXPECT_FALSE(stopped.Ok);
    EXPECT_TRUE(stopped.Error.contains(QStringLiteral("abort"), Qt::CaseInsensitive)) << qPrintable(stopped.Error);
}

TEST_F(ZulWebClientPeer, SavesTheAnswerToADevice)
{
    reply(200, QByteArray("\x00\x01raport", 8));
    QBuffer saved;
    saved.open(QIODevice::WriteOnly);
    TZulWebRequest request;
    request.Method = "GET";
    request.URL = url();
    request.SaveTo = &saved;
    TZulWebClient client;
    const TZulWebAnswer answer = RunAside([&] { return client.Send(request); });
    ASSERT_TRUE(answer.Ok);
    EXPECT_TRUE(answer.Body.isEmpty());
    EXPECT_EQ(saved.data(), QByteArray("\x00\x01raport", 8));
}

}  // namespace
