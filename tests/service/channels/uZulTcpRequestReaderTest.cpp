// The TCP command server's reading of a connection's bytes: what each first byte makes of a
// request, requests that come in pieces, and the bound on what one request may hold.
#include "service/channels/uZulTcpRequestReader.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <random>

namespace {

// Each request as one text: its kind, framing and content.
QStringList readAll(TZulTcpRequestReader &lReader)
{
    QStringList requests;
    while (const std::optional<TZulTcpRequest> request = lReader.Next()) {
        switch (request->Kind) {
        case TZulTcpRequest::Line:
            requests.append((request->Framing == TZulTcpRequest::Marked ? QStringLiteral("line0 ")
                                                                         : QStringLiteral("line1 ")) +
                            request->Text);
            break;
        case TZulTcpRequest::RawFrame:
            requests.append(QStringLiteral("frame ") + QString::fromLatin1(request->Bytes.toHex(' ')));
            break;
        case TZulTcpRequest::Telnet:
            requests.append(QStringLiteral("telnet ") + request->Text);
            break;
        case TZulTcpRequest::Rejected:
            requests.append(QStringLiteral("rejected %1").arg(static_cast<uint8_t>(request->Bytes.at(0))));
            break;
        }
    }
    return requests;
}

TEST(ZulTcpRequestReader, TheFirstByteDecidesWhatARequestIs)
{
    struct Case
    {
        QByteArray Bytes;
        QStringList Requests;
    };
    const Case cases[] = {
        {"\x01HELLO\r\n", {"line0 HELLO"}},
        {"HELLO\n", {"line1 HELLO"}},
        {"#DATE\r\n", {"line1 #DATE"}},
        {"\r\n\r\nTIME\r\n", {"line1 TIME"}},
        {"\x01" "CONFIG^13^^10^x\r\n", {"line0 CONFIG\r\nx"}},
        {"ITEM#Chleb ż\r\n", {QString::fromUtf8("line1 ITEM#Chleb ż")}},
        {" HELLO\r\n", {"rejected 32", "line1 HELLO"}},
        {"\x01   \r\n", {"line0    "}},
        {"\x02" "sid\t#8A94\x03" "HELLO\r\n", {"frame 02 73 69 64 09 23 38 41 39 34 03", "line1 HELLO"}},
        {"\x1B" "P\x1B" "x\x1B\\", {"frame 1b 50 1b 78 1b 5c"}},
        {"\x05\x07\x10\x18", {"frame 05", "frame 07", "frame 10", "frame 18"}},
        {"\xFF\xFD\x01HELLO\r\n", {"telnet TELNET IAC DO 1", "line1 HELLO"}},
        {"\xFF\xFB\x18\xFF\xFC\x03\xFF\xFE\x22", {"telnet TELNET IAC WILL 24", "telnet TELNET IAC WON'T 3",
                                                 "telnet TELNET IAC DON'T 34"}},
        {QByteArray("\xFF\xFA\x18\x01\xFF\xF0\x00X\n", 9), {"telnet TELNET CMD(SB)", "line1 X"}},
        // Counted, not searched for: of the window size's IAC SE only the IAC is skipped.
        {QByteArray("\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0X\n", 11),
         {"telnet TELNET CMD(SB)", "telnet TCPServer: TELNET CMD(SE)", "line1 X"}},
        {"\xF1\xF9", {"telnet TCPServer: TELNET CMD(NOP)", "telnet TCPServer: TELNET CMD(GOAHEAD)"}},
        {"\xFF\x01", {"telnet TELNET IAC UNKNOWN(1)"}},
        {"\xC5\xBC\x7F%\n", {"rejected 197", "rejected 188", "rejected 127", "rejected 37"}},
    };
    for (const Case &c : cases) {
        TZulTcpRequestReader reader(1024);
        reader.Append(c.Bytes);
        EXPECT_EQ(readAll(reader), c.Requests) << c.Bytes.toHex(' ').constData();
    }
}

TEST(ZulTcpRequestReader, ARequestInPiecesIsReadOnceWhole)
{
    const QByteArray bytes = "\x01PASSWORD#x\r\n\x02" "a\x03\x1B" "b\x1B\\\xFF\xFD\x01#DATE\r\n";
    TZulTcpRequestReader reader(1024);
    QStringList requests;
    for (const char byte : bytes) {
        reader.Append(QByteArray(1, byte));
        requests += readAll(reader);
    }
    EXPECT_EQ(requests, (QStringList{"line0 PASSWORD#x", "frame 02 61 03", "frame 1b 62 1b 5c",
                                     "telnet TELNET IAC DO 1", "line1 #DATE"}));
    EXPECT_EQ(reader.Buffered(), 0);
}

// A line without an end is over the bound once it holds more than the bound, whatever its
// first byte; a line that ends within the bound is read.
TEST(ZulTcpRequestReader, ARequestOverTheBoundIsOverflowNeverARequest)
{
    for (const char first : {'A', '\x01', '\x02', '\x1B'}) {
        TZulTcpRequestReader reader(100);
        reader.Append(QByteArray(1, first) + QByteArray(99, 'x'));
        EXPECT_FALSE(reader.Next());
        EXPECT_FALSE(reader.Overflow()) << int(first);
        reader.Append("x");
        EXPECT_FALSE(reader.Next());
        EXPECT_TRUE(reader.Overflow()) << int(first);
    }
    TZulTcpRequestReader reader(100);
    reader.Append("A" + QByteArray(98, 'x') + "\n");
    EXPECT_EQ(readAll(reader).size(), 1);
    EXPECT_FALSE(reader.Overflow());
}

// The bound holds however the bytes come: a request over it that arrives whole, in one
// piece with the requests before it, is never read (those before it are), while many small
// requests that together pass the bound are all read.
TEST(ZulTcpRequestReader, ARequestOverTheBoundThatComesWholeInOnePieceIsOverflow)
{
    for (const QByteArray &tooLong : {"A" + QByteArray(100, 'x') + "\r\n", "\x02" + QByteArray(100, 'x') + "\x03",
                                      "\x1B" + QByteArray(100, 'x') + "\x1B\\"}) {
        TZulTcpRequestReader reader(100);
        reader.Append("DATE\r\n" + tooLong + "TIME\r\n");
        EXPECT_EQ(readAll(reader), QStringList({"line1 DATE"})) << tooLong.left(1).toHex().constData();
        EXPECT_TRUE(reader.Overflow());
        EXPECT_FALSE(reader.Next());
    }
    TZulTcpRequestReader reader(100);
    reader.Append(QByteArray("DATE\r\n").repeated(100));
    EXPECT_EQ(readAll(reader).size(), 100);
    EXPECT_FALSE(reader.Overflow());
}

// Random bytes make requests and nothing else: every byte read is consumed or held, and
// what is held stays within the bound.
TEST(ZulTcpRequestReader, RandomBytesAreConsumedWithinTheBound)
{
    std::mt19937 random(20);
    TZulTcpRequestReader reader(4096);
    qsizetype requests = 0;
    for (int chunk = 0; chunk < 2000 && !reader.Overflow(); ++chunk) {
        QByteArray bytes(1 + random() % 200, Qt::Uninitialized);
        for (char &byte : bytes)
            byte = char(random());
        reader.Append(bytes);
        requests += readAll(reader).size();
        EXPECT_LE(reader.Buffered(), 4096 + 200);
    }
    EXPECT_GT(requests, 0);
}

} // namespace
