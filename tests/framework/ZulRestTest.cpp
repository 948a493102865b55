// TZulRest against an HTTP(S) peer of the test's own on loopback: what goes on the wire for
// each method and body, what comes back for each status and failure, trust, files, proxies;
// and the OAuth 1.0a pieces against values worked out by hand.
#include "framework/ZulRest.h"

#include "tests/framework/ZulHttpTestPeer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ZulTest::HttpPeer;
using ZulTest::RunAside;

class ZulRestPeer : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(fPeer.listen()); }
    QString url(const char *lPath = "/api") const { return QString::fromLatin1(fPeer.url() + lPath); }
    HttpPeer::Request only() const
    {
        const auto requests = fPeer.requests();
        EXPECT_EQ(requests.size(), 1);
        return requests.value(0);
    }
    HttpPeer fPeer;
};

struct MethodCase
{
    const char *label;
    const char *method;
    QStringList parameters;
    const char *post;
    const char *content;
    const char *contentType;
    const char *wireMethod;
    const char *wireType;  // start of the Content-Type sent; "" for none
    QByteArray wireBody;   // exact, or for a form one text it must hold
};

TEST_F(ZulRestPeer, SendsEachMethodWithItsBody)
{
    const MethodCase cases[] = {
        {"parameters posted", "POST", {QStringLiteral("q=a b"), QStringLiteral("n=ż"), QStringLiteral("=skip")}, "", "",
         "", "POST", "application/x-www-form-urlencoded", "q=a+b&n=%C5%BC"},
        {"parameters put, content ignored", "PUT", {QStringLiteral("x=1#13#10")}, "", "{}", "", "PUT", "", "x=1%0D%0A"},
        {"parameters with GET", "GET", {QStringLiteral("q=1")}, "", "", "", "GET", "", ""},
        {"json put", "PUT", {}, "", "{}", "application/json", "PUT", "application/json", "{}"},
        {"text in Windows-1250", "PUT", {}, "", "żółw", "text/plain", "PUT", "text/plain", "\xbf\xf3\xb3w"},
        {"form put without content", "PUT", {}, "a=1", "", "", "PUT", "multipart/form-data",
         "name=\"a\"\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n1\r\n"},
        {"form posted, content type given", "POST", {}, "a=1", "", "application/json", "POST", "multipart/form-data",
         "\r\n\r\n1\r\n"},
        {"other methods post the form", "DELETE", {}, "a=1", "ignored", "", "POST", "multipart/form-data", "\r\n\r\n1\r\n"},
        {"post without form sends nothing", "POST", {}, "", "ignored", "", "POST", "", ""},
        {"method names are exact", "get", {}, "", "", "", "POST", "", ""},
    };
    for (const MethodCase &c : cases) {
        SCOPED_TRACE(c.label);
        TZulRest rest;
        for (const QString &line : c.parameters)
            rest.Parameters.append(line);
        rest.RequestContentType = QString::fromLatin1(c.contentType);
        const QString answer = RunAside([&] {
            return rest.Get(url(), QString::fromUtf8(c.post), QString::fromLatin1(c.method), QString::fromUtf8(c.content), {});
        });
        EXPECT_EQ(answer, QStringLiteral("OK"));
        const auto requests = fPeer.requests();
        ASSERT_FALSE(requests.isEmpty());
        const HttpPeer::Request &sent = requests.last();
        EXPECT_EQ(sent.method, c.wireMethod);
        EXPECT_TRUE(sent.headers.value("content-type").startsWith(c.wireType)) << sent.headers.value("content-type").constData();
        if (QByteArray(c.wireType).startsWith("multipart"))
            EXPECT_TRUE(sent.body.contains(c.wireBody)) << sent.body.constData();
        else
            EXPECT_EQ(sent.body, c.wireBody);
    }
}

// The form text of a class call: fields split at ";", "#13#10" as a line break.
TEST_F(ZulRestPeer, SgetPostsAMultipartForm)
{
    RunAside([&] { return TZulRest::SGET(url(), QStringLiteral(" a=1;b=x#13#10y;;junk; ")); });
    const HttpPeer::Request sent = only();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_TRUE(sent.body.contains("name=\"a\"\r\nContent-Type: text/plain; charset=utf-8\r\n"
                                   "Content-Transfer-Encoding: 8bit\r\n\r\n1\r\n--"));
    EXPECT_TRUE(sent.body.contains("name=\"b\"\r\nContent-Type: text/plain; charset=utf-8\r\n"
                                   "Content-Transfer-Encoding: 8bit\r\n\r\nx\r\ny\r\n--"));
    EXPECT_FALSE(sent.body.contains("junk"));
}

TEST_F(ZulRestPeer, SendsItsHeaders)
{
    TZulRest rest;
    rest.Headers = QStringList{QStringLiteral("X-Shop: 12"), QStringLiteral("X-Empty:"), QStringLiteral(":nameless"),
                               QStringLiteral("X-Bad: 1\r\nX-Injected: 1"), QStringLiteral("no colon")};
    RunAside([&] { return rest.Get(url(), {}, QStringLiteral("GET"), {}, QStringLiteral("?id=7")); });
    const HttpPeer::Request sent = only();
    EXPECT_EQ(sent.target, "/api?id=7");
    EXPECT_EQ(sent.headers.value("user-agent"), "ZULREST");
    EXPECT_EQ(sent.headers.value("accept"), "text/html, */*");
    EXPECT_EQ(sent.headers.value("accept-language"), "pl,en-US;q=0.7,en;q=0.3");
    EXPECT_EQ(sent.headers.value("x-shop"), "12");
    EXPECT_TRUE(sent.headers.contains("x-empty"));
    EXPECT_FALSE(sent.headers.contains("x-injected"));
    EXPECT_FALSE(sent.headers.contains("x-bad"));
    EXPECT_FALSE(sent.headers.contains("cookie"));
}

struct StatusCase
{
    int status;
    QByteArray headers;
    QByteArray body;
    const char *answer;
};

// An error status is an answer like any other: its page comes back.
TEST_F(ZulRestPeer, AnswersWithThePageOfEveryStatus)
{
    const StatusCase cases[] = {
        {200, "Content-Type: text/plain; charset=utf-8\r\n", "  zażółć \r\n", "zażółć"},
        {200, "Content-Type: text/html; charset=windows-1250\r\n", "\xbf\xf3\xb3w", "żółw"},
        {201, "", "created", "created"},
        {404, "Content-Type: text/html\r\n", "<h1>nie ma</h1>", "<h1>nie ma</h1>"},
        {500, "", "{\"error\":1}", "{\"error\":1}"},
        {204, "", "", ""},
    };
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(c.status);
        fPeer.handler = [&c](const HttpPeer::Request &) { return HttpPeer::Reply{c.status, c.headers, c.body, -1, false}; };
        TZulRest rest;
        EXPECT_EQ(RunAside([&] { return rest.Get(url(), {}, QStringLiteral("GET"), {}, {}); }), QString::fromUtf8(c.answer));
    }
}

TEST_F(ZulRestPeer, FollowsRedirects)
{
    fPeer.handler = [](const HttpPeer::Request &lRequest) {
        if (lRequest.target == "/old")
            return HttpPeer::Reply{302, "Location: /new\r\n", "moved", -1, false};
        return HttpPeer::Reply{200, "", "new place", -1, false};
    };
    TZulRest rest;
    EXPECT_EQ(RunAside([&] { return rest.Get(url("/old"), {}, QStringLiteral("GET"), {}, {}); }), QStringLiteral("new place"));
}

TEST_F(ZulRestPeer, FailuresWithoutAnAnswerGiveTheErrorAnswer)
{
    // A port nobody listens on: the peer's own, once closed.
    auto closed = std::make_unique<HttpPeer>();
    ASSERT_TRUE(closed->listen());
    const QString closedUrl = QString::fromLatin1(closed->url() + "/x");
    closed.reset();
    TZulRest rest;
    const QString refused = RunAside([&] { return rest.Get(closedUrl, {}, QStringLiteral("GET"), {}, {}); });
    EXPECT_TRUE(refused.startsWith(QStringLiteral("@@@10#"))) << qPrintable(refused);
    EXPECT_GT(refused.size(), 6);

    // A server that never answers: the read time-out ends the call.
    fPeer.handler = [](const HttpPeer::Request &) { return HttpPeer::Reply{200, "", "", -1, true}; };
    const QString silent = RunAside([&] { return rest.Get(url(), {}, QStringLiteral("GET"), {}, {}); });
    EXPECT_TRUE(silent.startsWith(QStringLiteral("@@@10#"))) << qPrintable(silent);

    const QString badScheme = RunAside([&] { return rest.Get(QStringLiteral("file:///etc/passwd"), {}, QStringLiteral("GET"), {}, {}); });
    EXPECT_TRUE(badScheme.startsWith(QStringLiteral("@@@10#"))) << qPrintable(badScheme);
}

// The answer lands in the file only when it came whole: a cut-off answer leaves the file
// that was there, and nothing else behind.
TEST_F(ZulRestPeer, GetFileSavesOnlyAWholeAnswer)
{
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("answer.bin"));
    fPeer.handler = [](const HttpPeer::Request &) {
        return HttpPeer::Reply{200, "Content-Type: application/octet-stream\r\n", QByteArray("\x00\x01report", 8), -1, false};
    };
    TZulRest rest;
    EXPECT_EQ(RunAside([&] { return rest.GetFile(url(), target, QStringLiteral("id=5"), QStringLiteral("GET")); }), target);
    const HttpPeer::Request sent = only();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_TRUE(sent.body.contains("\r\n\r\n5\r\n"));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("\x00\x01report", 8));
    saved.close();

    fPeer.handler = [](const HttpPeer::Request &) { return HttpPeer::Reply{200, "", QByteArray(1000, 'x'), 10, false}; };
    const QString cut = RunAside([&] { return rest.GetFile(url(), target, {}, {}); });
    EXPECT_TRUE(cut.startsWith(QStringLiteral("@@@10#"))) << qPrintable(cut);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("\x00\x01report", 8));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("answer.bin")});
}

TEST_F(ZulRestPeer, GoesThroughTheProxy)
{
    TZulRest rest;
    rest.setProxyList(QStringLiteral("127.0.0.1:") + QString::number(fPeer.port()));
    RunAside([&] { return rest.Get(QStringLiteral("http://sklep.invalid/towary"), {}, QStringLiteral("GET"), {}, {}); });
    EXPECT_EQ(only().target, "http://sklep.invalid/towary");
}

TEST(ZulRest, SplitsTheProxyList)
{
    TZulRest rest;
    rest.setProxyList(QStringLiteral("10.0.0.1:3128;;10.0.0.2;"));
    EXPECT_EQ(rest.Proxies(), (QStringList{QStringLiteral("10.0.0.1:3128"), QString(), QStringLiteral("10.0.0.2")}));
    EXPECT_EQ(rest.ProxyList(), QStringLiteral("10.0.0.1:3128\n\n10.0.0.2"));
}

// Certificates are checked: a server whose authority the client was not given is refused.
TEST(ZulRestTls, ChecksTheServerCertificate)
{
    ZulTest::TestCertificate certificate;
    ASSERT_TRUE(certificate.make());
    HttpPeer peer;
    ASSERT_TRUE(peer.listenTls(certificate.cert(), certificate.key()));
    const QString url = QString::fromLatin1(peer.url("https") + "/secure");
    TZulRest rest;
    const QString refused = RunAside([&] { return rest.Get(url, {}, QStringLiteral("GET"), {}, {}); });
    EXPECT_TRUE(refused.startsWith(QStringLiteral("@@@10#"))) << qPrintable(refused);
    rest.CAFile = certificate.cert();
    EXPECT_EQ(RunAside([&] { return rest.Get(url, {}, QStringLiteral("GET"), {}, {}); }), QStringLiteral("OK"));
}

// ---- OAuth 1.0a and encodings ------------------------------------------------------------

TEST(ZulRestOAuth, SignsTokenRequests)
{
    TZulRest rest;
    rest.UnixTime = [] { return int64_t(1700000000); };
    EXPECT_EQ(rest.GetAuth10RequestString(QStringLiteral("https://api.example.com/oauth/request_token"), QStringLiteral("ck"),
                                          QStringLiteral("cs ł"), QStringLiteral("GET")),
              QStringLiteral("https://api.example.com/oauth/request_token?oauth_consumer_key=ck"
                             "&oauth_nonce=24920DECF83F6960B80F737A28EEAFC1&oauth_signature_method=HMAC-SHA1"
                             "&oauth_timestamp=1700000000&oauth_version=1.0"
                             "&oauth_signature=%2FDgMvlURGPlHCtepFWKPROD72ko%3D"));
    EXPECT_EQ(rest.GetAuth10AccessTokenString(QStringLiteral("https://api.example.com/1/items?x=1"), QStringLiteral("ck"),
                                              QStringLiteral("cs ł"), QStringLiteral("tok"), QStringLiteral("ts"),
                                              QStringLiteral("POST"), QStringLiteral("a=1;;b=2")),
              QStringLiteral("https://api.example.com/1/items?x=1&oauth_consumer_key=ck"
                             "&oauth_nonce=24920DECF83F6960B80F737A28EEAFC1&oauth_signature_method=HMAC-SHA1"
                             "&oauth_timestamp=1700000000&oauth_token=tok&oauth_version=1.0&a=1&&b=2"
                             "&oauth_signature=a%2BsrOQFa0WWwni0%2BzN%2Bb1Ws3OLI%3D"));
}

TEST(ZulRestOAuth, DecodesTokenAnswers)
{
    struct Case
    {
        const char *answer;
        bool found;
        const char *token;
        const char *secret;
    };
    const Case cases[] = {
        {"oauth_token=abc&oauth_token_secret=xyz&oauth_callback_confirmed=true", true, "abc", "xyz"},
        {"OAUTH_TOKEN=abc&Oauth_Token_Secret=xyz", true, "abc", "xyz"},
        {"oauth_token=abc&oauth_token_secret=", false, "abc", ""},
        {"oauth_token=abc", false, "abc", ""},
        {"", false, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        QString token, secret;
        EXPECT_EQ(TZulRest::DecodeAuth10AccessToken(QString::fromLatin1(c.answer), token, secret), c.found);
        EXPECT_EQ(token, QString::fromLatin1(c.token));
        EXPECT_EQ(secret, QString::fromLatin1(c.secret));
    }
}

TEST(ZulRestOAuth, EncodesTexts)
{
    struct Case
    {
        const char *text;
        const char *rfc3986;
        const char *param;
    };
    const Case cases[] = {
        {"a b~", "a%20b~", "a+b%7E"},
        {"ł&=", "%C5%82%26%3D", "%C5%82%26%3D"},
        {"!$'()*-.@_", "%21%24%27%28%29%2A-.%40_", "!$'()*-.@_"},
        {"A-z.0_9", "A-z.0_9", "A-z.0_9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TZulRest::urlEncodeRFC3986(QString::fromUtf8(c.text)), QString::fromLatin1(c.rfc3986));
        EXPECT_EQ(TZulRest::urlEncodeParam(QString::fromUtf8(c.text)), QString::fromLatin1(c.param));
        EXPECT_EQ(TZulRest::urlDecodeRFC3986(QString::fromLatin1(c.rfc3986)), QString::fromUtf8(c.text));
    }
}

}  // namespace
