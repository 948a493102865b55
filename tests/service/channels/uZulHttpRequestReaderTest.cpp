// The HTTP command server's reading of a connection's bytes: requests that come pipelined or
// in pieces, the refusal of each malformed or oversized request with its status, the bounds,
// whether the connection stays, "100 Continue", and the decoding of forms.
#include "service/channels/uZulHttpRequestReader.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

#include <random>

namespace {

const TZulHttpRequestReader::TLimits kLimits{64, 128, 16};

// A request as one line: method, path, query, version, header fields, body, keep-alive.
QByteArray describe(const TZulHttpRequest &lRequest)
{
    QByteArray text = lRequest.Method + ' ' + lRequest.Path + " ?" + lRequest.Query + ' ' + lRequest.Version + " [";
    for (const auto &[name, value] : lRequest.Headers)
        text += name + '=' + value + ';';
    return text + "] " + lRequest.Body + (lRequest.KeepAlive ? " keep" : " close");
}

QByteArrayList readAll(TZulHttpRequestReader &lReader)
{
    QByteArrayList requests;
    while (const std::optional<TZulHttpRequest> request = lReader.Next())
        requests.append(describe(*request));
    return requests;
}

TEST(ZulHttpRequestReader, RequestsAreReadAsTheyCame)
{
    struct Case
    {
        QByteArray Bytes;
        QByteArray Request;
    };
    const Case cases[] = {
        {"GET /status HTTP/1.1\r\nHost: shop\r\n\r\n", "GET /status ? HTTP/1.1 [host=shop;]  keep"},
        {"GET /a?b=1?c HTTP/1.0\r\n\r\n", "GET /a ?b=1?c HTTP/1.0 []  close"},
        {"\r\n\n\r\nGET / HTTP/1.1\n\n", "GET / ? HTTP/1.1 []  keep"},
        {"POST /cmd HTTP/1.1\r\nContent-TYPE:\ttext/plain \t\r\nX-Empty:\r\nContent-Length: 5\r\n\r\nHELLO",
         "POST /cmd ? HTTP/1.1 [content-type=text/plain;x-empty=;content-length=5;] HELLO keep"},
        {"PUT /x HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 02\r\nTransfer-Encoding: Identity\r\n\r\nab",
         "PUT /x ? HTTP/1.1 [content-length=2;content-length=02;transfer-encoding=Identity;] ab keep"},
        {"M-S.E+A~RCH! http://h/%20\xC5\xBC HTTP/1.1\r\nX: a \xC5\xBC b\r\n\r\n",
         "M-S.E+A~RCH! http://h/%20\xC5\xBC ? HTTP/1.1 [x=a \xC5\xBC b;]  keep"},
    };
    for (const Case &c : cases) {
        TZulHttpRequestReader reader(kLimits);
        reader.Append(c.Bytes);
        EXPECT_EQ(readAll(reader), QByteArrayList{c.Request}) << c.Bytes.constData();
        EXPECT_FALSE(reader.Refusal()) << c.Bytes.constData();
    }
}

TEST(ZulHttpRequestReader, PipelinedRequestsComeOutOneByOneWholeOrByteByByte)
{
    const QByteArray bytes = "POST /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nxyz"
                             "GET /b?q HTTP/1.1\r\nConnection: close\r\n\r\n"
                             "\r\nPOST /c HTTP/1.0\nContent-Length: 1\n\n!";
    const QByteArrayList expected{"POST /a ? HTTP/1.1 [content-length=3;] xyz keep",
                                  "GET /b ?q HTTP/1.1 [connection=close;]  close",
                                  "POST /c ? HTTP/1.0 [content-length=1;] ! close"};

    TZulHttpRequestReader whole(kLimits);
    whole.Append(bytes);
    EXPECT_EQ(readAll(whole), expected);

    TZulHttpRequestReader pieces(kLimits);
    QByteArrayList requests;
    for (const char byte : bytes) {
        pieces.Append(QByteArray(1, byte));
        requests += readAll(pieces);
    }
    EXPECT_EQ(requests, expected);
    EXPECT_EQ(pieces.Buffered(), 0);
}

TEST(ZulHttpRequestReader, EachMalformedOrOversizedRequestIsRefusedWithItsStatus)
{
    struct Case
    {
        QByteArray Bytes;
        int Status;
        QByteArray Reason;
        QString Text;
    };
    const QByteArray longTarget = "GET /" + QByteArray(50, 'a') + " HTTP/1.1\r\n\r\n";
    const QByteArray longHeader = "GET / HTTP/1.1\r\nX: " + QByteArray(130, 'a') + "\r\n\r\n";
    const Case cases[] = {
        {"GET /\r\n\r\n", 400, "Bad Request", "Bad request line"},
        {"GET  / HTTP/1.1\r\n\r\n", 400, "Bad Request", "Bad request line"},
        {"GET /  HTTP/1.1\r\n\r\n", 400, "Bad Request", "Bad request line"},
        {"GET / HTTP/1.1 \r\n\r\n", 400, "Bad Request", "Bad request line"},
        {" GET / HTTP/1.1\r\n\r\n", 400, "Bad Request", "Bad request line"},
        {"G(T / HTTP/1.1\r\n\r\n", 400, "Bad Request", "Bad request line"},
        {"GET /a\tb HTTP/1.1\r\n\r\n", 400, "Bad Request", "Bad request line"},
        {"GET /a\x7F HTTP/1.1\r\n\r\n", 400, "Bad Request", "Bad request line"},
        {"GET / http/1.1\r\n\r\n", 400, "Bad Request", "Bad request line"},
        {"GET / HTTP/1.1\r\r\n\r\n", 400, "Bad Request", "Bad request line"},
        {"GET / HTTP/11\r\n\r\n", 400, "Bad Request", "Bad request line"},
        {"GET / HTTP/2.0\r\n\r\n", 505, "HTTP Version Not Supported", "HTTP version not supported"},
        {"GET / HTTP/1.2\r\n\r\n", 505, "HTTP Version Not Supported", "HTTP version not supported"},
        {longTarget, 414, "URI Too Long", "Request line too long"},
        {"GET / HTTP/1.1\r\nHost\r\n\r\n", 400, "Bad Request", "Bad header line"},
        {"GET / HTTP/1.1\r\nHost : shop\r\n\r\n", 400, "Bad Request", "Bad header line"},
        {"GET / HTTP/1.1\r\n: shop\r\n\r\n", 400, "Bad Request", "Bad header line"},
        {"GET / HTTP/1.1\r\nX(: 1\r\n\r\n", 400, "Bad Request", "Bad header line"},
        {"GET / HTTP/1.1\r\nX: 1\r\n 2\r\n\r\n", 400, "Bad Request", "Bad header line"},
        {"GET / HTTP/1.1\r\n\tX: 1\r\n\r\n", 400, "Bad Request", "Bad header line"},
        {"GET / HTTP/1.1\r\nX: a\rb\r\n\r\n", 400, "Bad Request", "Bad header line"},
        {QByteArray("GET / HTTP/1.1\r\nX: a\0b\r\n\r\n", 26), 400, "Bad Request", "Bad header line"},
        {longHeader, 431, "Request Header Fields Too Large", "Header fields too large"},
        {"POST / HTTP/1.1\r\nContent-Length: x1\r\n\r\n", 400, "Bad Request", "Bad Content-Length"},
        {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400, "Bad Request", "Bad Content-Length"},
        {"POST / HTTP/1.1\r\nContent-Length: 1 2\r\n\r\n", 400, "Bad Request", "Bad Content-Length"},
        {"POST / HTTP/1.1\r\nContent-Length:\r\n\r\n", 400, "Bad Request", "Bad Content-Length"},
        {"POST / HTTP/1.1\r\nContent-Length: 1\r\ncontent-length: 2\r\n\r\nab", 400, "Bad Request",
         "Bad Content-Length"},
        {"POST / HTTP/1.1\r\nContent-Length: 17\r\n\r\n", 413, "Payload Too Large", "Request body too large"},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 413, "Payload Too Large",
         "Request body too large"},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 411, "Length Required",
         "Chunked bodies are not accepted"},
        {"POST / HTTP/1.1\r\nContent-Length: 1\r\nTransfer-Encoding: identity, chunked\r\n\r\nx", 411,
         "Length Required", "Chunked bodies are not accepted"},
    };
    for (const Case &c : cases) {
        TZulHttpRequestReader reader(kLimits);
        reader.Append("GET /first HTTP/1.1\r\n\r\n" + c.Bytes);
        EXPECT_EQ(readAll(reader).size(), 1) << c.Bytes.constData();
        ASSERT_TRUE(reader.Refusal()) << c.Bytes.constData();
        EXPECT_EQ(reader.Refusal()->Status, c.Status) << c.Bytes.constData();
        EXPECT_EQ(reader.Refusal()->Reason, c.Reason) << c.Bytes.constData();
        EXPECT_EQ(reader.Refusal()->Text, c.Text) << c.Bytes.constData();
        // The connection ends with the answer: nothing after the refusal is read.
        reader.Append("GET / HTTP/1.1\r\n\r\n");
        EXPECT_FALSE(reader.Next()) << c.Bytes.constData();
        EXPECT_EQ(reader.Buffered(), 0) << c.Bytes.constData();
    }
}

// Each part may take its bound and no more; a part over its bound is refused as soon as the
// bytes held show it, without waiting for its end or for the body.
TEST(ZulHttpRequestReader, APartOverItsBoundIsRefusedBeforeItEnds)
{
    const TZulHttpRequestReader::TLimits limits{32, 32, 16};
    const QByteArray requestLine = "GET /" + QByteArray(16, 'a') + " HTTP/1.1\r\n";  // 32 bytes
    const QByteArray headers = "X: " + QByteArray(25, 'b') + "\r\n\r\n";              // 32 bytes
    const QByteArray body(16, 'c');
    {
        TZulHttpRequestReader reader(limits);
        reader.Append(requestLine + headers.first(30) + "Content-Length: 16\r\n\r\n" + body);
        EXPECT_FALSE(reader.Next());
        EXPECT_EQ(reader.Refusal()->Status, 431);  // the headers with Content-Length are over
        TZulHttpRequestReader exact(limits);
        exact.Append(requestLine + headers);
        ASSERT_TRUE(exact.Next());
        EXPECT_FALSE(exact.Refusal());
    }
    struct Case
    {
        QByteArray Held;  // the bytes that can still end within the bound
        QByteArray Over;  // one byte more, the end not yet come
        int Status;
    };
    const Case cases[] = {
        {requestLine.first(31), "a", 414},
        {"\r\n\r\n" + requestLine.first(31), "a", 414},
        {requestLine + headers.first(31), "b", 431},
        {requestLine + "X: 1\r\nY:" + QByteArray(23, ' '), " ", 431},
    };
    for (const Case &c : cases) {
        TZulHttpRequestReader reader(limits);
        reader.Append(c.Held);
        EXPECT_FALSE(reader.Next());
        EXPECT_FALSE(reader.Refusal()) << c.Held.constData();
        reader.Append(c.Over);
        EXPECT_FALSE(reader.Next());
        ASSERT_TRUE(reader.Refusal()) << c.Held.constData();
        EXPECT_EQ(reader.Refusal()->Status, c.Status) << c.Held.constData();
    }

    TZulHttpRequestReader fits(limits);
    fits.Append("POST / HTTP/1.1\r\nContent-Length: 16\r\n\r\n");
    EXPECT_FALSE(fits.Next());
    fits.Append(body);
    ASSERT_TRUE(fits.Next());

    TZulHttpRequestReader over(limits);
    over.Append("POST / HTTP/1.1\r\nContent-Length: 17\r\n\r\n");
    EXPECT_FALSE(over.Next());
    ASSERT_TRUE(over.Refusal());
    EXPECT_EQ(over.Refusal()->Status, 413);
}

// Requests sent back to back on one connection in pieces of any size are all read, and the
// reader never holds more than the bounds of one request and one piece.
TEST(ZulHttpRequestReader, AKeptConnectionHoldsNoMoreThanOneRequestAndOnePiece)
{
    std::mt19937 random(7);
    const TZulHttpRequestReader::TLimits limits{64, 128, 1000};
    QByteArray stream;
    QByteArrayList expected;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray body(random() % 1001, char('a' + i % 26));
        stream += "POST /" + QByteArray::number(i) + " HTTP/1.1\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body;
        expected += "POST /" + QByteArray::number(i) + " ? HTTP/1.1 [content-length=" +
                    QByteArray::number(body.size()) + ";] " + body + " keep";
    }
    TZulHttpRequestReader reader(limits);
    QByteArrayList requests;
    for (qsizetype at = 0; at < stream.size();) {
        const QByteArray piece = stream.mid(at, 1 + random() % 3000);
        at += piece.size();
        reader.Append(piece);
        requests += readAll(reader);
        EXPECT_LE(reader.Buffered(), limits.MaxRequestLine + limits.MaxHeaders + limits.MaxBody + piece.size());
    }
    EXPECT_EQ(requests, expected);
    EXPECT_EQ(reader.Buffered(), 0);
    EXPECT_FALSE(reader.Refusal());
}

TEST(ZulHttpRequestReader, BufferedCountsTheBytesNoRequestTookYet)
{
    TZulHttpRequestReader reader(kLimits);
    reader.Append("\r\nPOST / HTTP/1.1\r\nContent-Length: 4\r\n\r\nab");
    EXPECT_FALSE(reader.Next());
    EXPECT_EQ(reader.Buffered(), 40);  // the empty line before the request is dropped
    reader.Append("cdGET /");
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.Buffered(), 5);
    reader.Append(" HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.Buffered(), 0);
}

TEST(ZulHttpRequestReader, TheConnectionStaysAsVersionAndConnectionFieldSay)
{
    struct Case
    {
        QByteArray Version;
        QByteArray Fields;
        bool KeepAlive;
    };
    const Case cases[] = {
        {"HTTP/1.1", "", true},
        {"HTTP/1.1", "Connection: close\r\n", false},
        {"HTTP/1.1", "Connection: Keep-Alive , CLOSE\r\n", false},
        {"HTTP/1.1", "Connection: keep-alive\r\nConnection: close\r\n", false},
        {"HTTP/1.1", "Connection: closed, x-close\r\n", true},
        {"HTTP/1.1", "X-Connection: close\r\n", true},
        {"HTTP/1.0", "", false},
        {"HTTP/1.0", "Connection: keep-alive\r\n", true},
        {"HTTP/1.0", "Connection: Upgrade,KEEP-ALIVE\r\n", true},
        {"HTTP/1.0", "Connection: keep-alive, close\r\n", false},
        {"HTTP/1.0", "Connection: keep-alives\r\n", false},
    };
    for (const Case &c : cases) {
        TZulHttpRequestReader reader(kLimits);
        reader.Append("GET / " + c.Version + "\r\n" + c.Fields + "\r\n");
        const std::optional<TZulHttpRequest> request = reader.Next();
        ASSERT_TRUE(request) << c.Version.constData() << ' ' << c.Fields.constData();
        EXPECT_EQ(request->KeepAlive, c.KeepAlive) << c.Version.constData() << ' ' << c.Fields.constData();
    }
}

TEST(ZulHttpRequestReader, ContinueIsTakenOnceWhenTheBodyIsAskedForAndStillToCome)
{
    struct Case
    {
        QByteArray Head;
        bool Continue;
    };
    const Case cases[] = {
        {"POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n", true},
        {"POST / HTTP/1.1\r\nContent-Length: 4\r\nEXPECT: 100-Continue\r\n\r\nab", true},
        {"POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\n", false},
        {"POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 0\r\n\r\n", false},
        {"POST / HTTP/1.1\r\nExpect: 100-continue\r\n\r\n", false},
        {"POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\nabcd", false},
        {"POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n", false},
        {"POST / HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n", false},
        {"POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 17\r\n\r\n", false},
    };
    for (const Case &c : cases) {
        TZulHttpRequestReader reader(kLimits);
        reader.Append(c.Head);
        static_cast<void>(reader.Next());
        EXPECT_EQ(reader.TakeContinue(), c.Continue) << c.Head.constData();
        EXPECT_FALSE(reader.TakeContinue()) << c.Head.constData();
    }

    // Every request on the connection asks for its own.
    const QByteArray head = "PUT / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n";
    TZulHttpRequestReader reader(kLimits);
    reader.Append(head);
    EXPECT_FALSE(reader.Next());
    EXPECT_TRUE(reader.TakeContinue());
    reader.Append("ab" + head);
    ASSERT_TRUE(reader.Next());
    EXPECT_FALSE(reader.Next());
    EXPECT_TRUE(reader.TakeContinue());
    EXPECT_FALSE(reader.TakeContinue());
}

TEST(ZulHttpDecodeForm, DecodesNamesAndValuesAndRefusesBadEscapesAndBadUtf8)
{
    using TParameters = QList<QPair<QString, QString>>;
    struct Case
    {
        QByteArray Encoded;
        std::optional<TParameters> Parameters;
    };
    const Case cases[] = {
        {"", TParameters{}},
        {"&&", TParameters{}},
        {"a", TParameters{{"a", ""}}},
        {"a=", TParameters{{"a", ""}}},
        {"=x", TParameters{{"", "x"}}},
        {"a=1&&b=2", TParameters{{"a", "1"}, {"b", "2"}}},
        {"Name=b=c", TParameters{{"Name", "b=c"}}},
        {"a=x+y&c=%C5%BC", TParameters{{"a", "x y"}, {"c", QString::fromUtf8("ż")}}},
        {"%C5%bc+%41=%2B%26%3D", TParameters{{QString::fromUtf8("ż A"), "+&="}}},
        {"a=\xC5\xBC", TParameters{{"a", QString::fromUtf8("ż")}}},
        {"a=%zz", std::nullopt},
        {"a=%4", std::nullopt},
        {"a=%", std::nullopt},
        {"%g1=x", std::nullopt},
        {"a=1&b=%FF", std::nullopt},
        {"a=%C5", std::nullopt},
        {"a=%C0%80", std::nullopt},
        {"a=%ED%A0%80", std::nullopt},
        {"a=\xC5", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZulHttpDecodeForm(c.Encoded), c.Parameters) << c.Encoded.constData();
}

} // namespace
