// The eService test terminal on its own: its frame reader, LRC, code page, transaction flows and
// misbehaviour, byte for byte, over TCP and a pseudo-terminal, before any driver is measured
// against it.
#include "tests/peers/EServicePeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using Flow = EServicePeer::Flow;
using Fault = EServicePeer::Fault;

// Whole frames, written out with their LRC.
const QByteArray StatusRequest = "\x02" "20\x1C" "1\x03\x2C";
const QByteArray IdleStatusReply = "\x02" "20\x1C" "0\x1C" "00\x1C\x1C\x03\x31";
const QByteArray SaleRequest = "\x02" "21\x1C" "1\x1C" "1\x1C" "1234\x03\x18";
const QByteArray ChargeAccepted = "\x02" "21\x1C" "0\x03\x2C";
const QByteArray EndRequest = "\x02" "22\x1C" "1\x03\x2E";

// The driver's end of the link, reduced to what these tests need.
class TestLink
{
public:
    ~TestLink()
    {
        if (fFd >= 0)
            ::close(fFd);
    }

    bool connectTcp(uint16_t port)
    {
        fFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        const int on = 1;
        ::setsockopt(fFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return fFd >= 0 && ::connect(fFd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }

    bool openDevice(const QString &path)
    {
        fFd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        return fFd >= 0;
    }

    bool write(QByteArrayView bytes)
    {
        return ::write(fFd, bytes.data(), static_cast<size_t>(bytes.size())) == bytes.size();
    }

    // What arrives until a frame's ETX and the byte after it, the end of the connection or the
    // deadline.
    QByteArray read()
    {
        QByteArray reply;
        while (!(reply.contains('\x03') && reply.indexOf('\x03') + 1 < reply.size())) {
            const QByteArray more = readSome();
            if (more.isEmpty())
                break;
            reply += more;
        }
        return reply;
    }

    QByteArray ask(QByteArrayView frame) { return write(frame) ? read() : QByteArray(); }

    // The peer closed the connection: a read meets its end.
    bool endsFromPeer()
    {
        pollfd fd{fFd, POLLIN, 0};
        char byte = 0;
        return ::poll(&fd, 1, 2000) == 1 && ::read(fFd, &byte, 1) == 0;
    }

private:
    QByteArray readSome()
    {
        pollfd fd{fFd, POLLIN, 0};
        char buffer[512];
        if (::poll(&fd, 1, 2000) != 1)
            return {};
        const ssize_t n = ::read(fFd, buffer, sizeof buffer);
        return n > 0 ? QByteArray(buffer, n) : QByteArray();
    }

    int fFd = -1;
};

// A frame around a body, with the test's own LRC, for the flows whose every step is not
// written out byte for byte.
QByteArray framed(const QByteArray &body)
{
    const QByteArray bodyAndEtx = body + '\x03';
    char lrc = 0;
    for (const char byte : bodyAndEtx)
        lrc = static_cast<char>(lrc ^ byte);
    return '\x02' + bodyAndEtx + lrc;
}

class EServicePeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.startTcp());
        ASSERT_TRUE(link.connectTcp(peer.port()));
    }

    // Each request body sent framed must be answered with its reply body framed.
    struct Exchange
    {
        QByteArray request;
        QByteArray reply;
    };

    void play(const std::vector<Exchange> &exchanges)
    {
        for (const Exchange &exchange : exchanges)
            EXPECT_EQ(link.ask(framed(exchange.request)), framed(exchange.reply)) << exchange.request.toStdString();
    }

    EServicePeer peer;
    TestLink link;
};

TEST_F(EServicePeerTest, AnswersTheStatusRequestWithTheIdleStatus)
{
    EXPECT_EQ(link.ask(StatusRequest), IdleStatusReply);

    ASSERT_TRUE(peer.waitForFrames(1, 2s));
    const EServicePeer::Frame frame = peer.journal().at(0);
    EXPECT_EQ(frame.raw, StatusRequest);
    EXPECT_EQ(frame.fields, (QStringList{"20", "1"}));
    EXPECT_TRUE(frame.lrcOk);
}

TEST(EServicePeerPty, AnswersOverAPseudoTerminal)
{
    EServicePeer peer;
    ASSERT_TRUE(peer.startPty());
    TestLink link;
    ASSERT_TRUE(link.openDevice(peer.devicePath()));
    EXPECT_EQ(link.ask(StatusRequest), IdleStatusReply);
}

TEST_F(EServicePeerTest, SaleWalksTheStatusesAndEndsWithItsRecord)
{
    EXPECT_EQ(link.ask(SaleRequest), ChargeAccepted);
    EXPECT_EQ(link.ask(StatusRequest), "\x02" "20\x1C" "0\x1C" "01\x1CS1\x1C\x03\x52");
    EXPECT_EQ(link.ask(StatusRequest), "\x02" "20\x1C" "0\x1C" "02\x1CS2\x1C\x03\x52");
    EXPECT_EQ(link.ask(EndRequest), "\x02" "22\x1C" "7\x03\x28"); // not finished yet
    EXPECT_EQ(link.ask(StatusRequest), "\x02" "20\x1C" "0\x1C" "04\x1CS3\x1C\x03\x55");
    EXPECT_EQ(link.ask(StatusRequest), "\x02" "20\x1C" "0\x1C" "06\x1CS4\x1C\x03\x50");
    EXPECT_EQ(link.ask(StatusRequest), "\x02" "20\x1C" "0\x1C" "06\x1CS4\x1C\x03\x50");
    EXPECT_EQ(link.ask(EndRequest),
              "\x02" "22\x1C" "0\x1C" "1\x1C" "0\x1C" "000123\x1C"
              "AUTH77,T0001,MID4455,************1234,2024-05-17,09:05:00,VISA,P,KASA1,DOC42,I10,1234,A,I13,"
              "TC0011223344,A0000000031010,I16,I17,I18,I19,I20,I21,I22,I23,PLN,I25,I26,I27,I28,I29,I30,I31"
              "\x03\x14");
    EXPECT_EQ(link.ask(StatusRequest), IdleStatusReply);
    EXPECT_EQ(link.ask(EndRequest), "\x02" "22\x1C" "7\x03\x28"); // the record went once

    EXPECT_EQ(peer.chargeRequests(), 1);
    ASSERT_TRUE(peer.waitForFrames(10, 2s));
    EXPECT_EQ(peer.journal().at(0).fields, (QStringList{"21", "1", "1", "1234"}));
}

TEST_F(EServicePeerTest, PlaysEachFlowAsTheStatusesReportIt)
{
    struct Case
    {
        Flow flow;
        std::vector<Exchange> exchanges;
    };
    // A short record, so that the end replies can be read: item 11 takes the charge's amount.
    const QByteArray record = "000123\x1C" "i0,i1,i2,i3,i4,i5,i6,i7,i8,i9,i10,";
    const Case cases[] = {
        {Flow::Refused,
         {{"21\x1C" "1\x1C" "10\x1C" "500", "21\x1C" "0"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "01\x1CS1\x1C"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "04\x1CS2\x1C"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "06\x1CS3\x1C"},
          {"22\x1C" "1", "22\x1C" "0\x1C" "10\x1C" "1\x1C" + record + "500"}}},
        {Flow::CopyPrompt,
         {{"21\x1C" "1\x1C" "6\x1C" "99", "21\x1C" "0"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "01\x1CS1\x1C"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "04\x1CS2\x1C"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "0A\x1CS3\x1C" "0,1,N,3,Wydrukowa\xE6 kopi\xEA?"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "0A\x1CS3\x1C" "0,1,N,3,Wydrukowa\xE6 kopi\xEA?"},
          {"23\x1C" "1\x1C" "S3\x1C\\b", "23\x1C" "0"}, // "back" answers no copy question
          {"22\x1C" "1", "22\x1C" "7"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "0A\x1CS3\x1C" "0,1,N,3,Wydrukowa\xE6 kopi\xEA?"},
          {"23\x1C" "1\x1C" "S3\x1C\\n", "23\x1C" "0"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "06\x1CS4\x1C"},
          {"22\x1C" "1", "22\x1C" "0\x1C" "6\x1C" "0\x1C" + record + "99"}}},
        {Flow::CopyPrompt, // cancelled: no copy, the flow ends all the same
         {{"21\x1C" "1\x1C" "1\x1C" "7", "21\x1C" "0"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "01\x1CS1\x1C"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "04\x1CS2\x1C"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "0A\x1CS3\x1C" "0,1,N,3,Wydrukowa\xE6 kopi\xEA?"},
          {"23\x1C" "1\x1C" "S3\x1C\\e", "23\x1C" "0"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "06\x1CS4\x1C"},
          {"22\x1C" "1", "22\x1C" "0\x1C" "1\x1C" "0\x1C" + record + "7"}}},
        {Flow::Batch,
         {{"21\x1C" "1\x1C" "1\x1C" "250", "21\x1C" "0"},
          {"25\x1C" "1", "25\x1C" "0"}, // before any status 13: changes nothing
          {"20\x1C" "1", "20\x1C" "0\x1C" "01\x1CS1\x1C"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "0D\x1CS2\x1C"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "0D\x1CS2\x1C"},
          {"25\x1C" "1", "25\x1C" "0"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "0D\x1CS3\x1C"},
          {"25\x1C" "1", "25\x1C" "0"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "06\x1CS4\x1C"},
          {"22\x1C" "1", "22\x1C" "0\x1C" "1\x1C" "0\x1C" + record + "250"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "00\x1C\x1C"}}},
    };
    peer.setRecordItems({"i0", "i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8", "i9", "i10", "i11"});
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flow));
        peer.setFlow(c.flow);
        play(c.exchanges);
    }
    // Told to approve another amount, the terminal names it in place of the charge's.
    peer.setApprovedAmount(QStringLiteral("1000"));
    peer.setFlow(Flow::Accepted);
    play({{"21\x1C" "1\x1C" "1\x1C" "1234", "21\x1C" "0"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "01\x1CS1\x1C"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "02\x1CS2\x1C"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "04\x1CS3\x1C"},
          {"20\x1C" "1", "20\x1C" "0\x1C" "06\x1CS4\x1C"},
          {"22\x1C" "1", "22\x1C" "0\x1C" "1\x1C" "0\x1C" + record + "1000"}});
    EXPECT_EQ(peer.chargeRequests(), 5);
}

TEST_F(EServicePeerTest, RefusesWhatTheTerminalCannotDoNow)
{
    play({
        {"22\x1C" "1", "22\x1C" "7"},               // no transaction to end
        {"99\x1C" "1", "99\x1C" "2"},               // unknown code
        {"21\x1C" "1\x1C" "5\x1C" "100", "21\x1C" "3"}, // unknown type
        {"21\x1C" "1\x1C" "1", "21\x1C" "3"},       // no amount
        {"21\x1C" "1\x1C" "40", "21\x1C" "0"},      // management server: no flow
        {"20\x1C" "1", "20\x1C" "0\x1C" "00\x1C\x1C"},
        {"26\x1C" "1\x1C" "1", "26\x1C" "0\x1C" "eService TEST 1.0,SN123"},
        {"21\x1C" "1\x1C" "1\x1C" "100", "21\x1C" "0"},
        {"21\x1C" "1\x1C" "6\x1C" "100", "21\x1C" "7"}, // a charge while one runs
        {"20\x1C" "1", "20\x1C" "0\x1C" "01\x1CS1\x1C"},
    });
    EXPECT_EQ(peer.chargeRequests(), 3);

    peer.setInfo(QString::fromUtf8("Terminal Łódź,SN9"));
    play({{"26\x1C" "1\x1C" "1", "26\x1C" "0\x1C" "Terminal \xA3\xF3" "d\x9F,SN9"}});
}

TEST_F(EServicePeerTest, IdleStatusSixHoldsAPendingRecordForOneEnd)
{
    peer.setRecordItems({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"});
    peer.setIdleStatus(6);
    play({
        {"20\x1C" "1", "20\x1C" "0\x1C" "06\x1C\x1C"},
        {"21\x1C" "1\x1C" "1\x1C" "100", "21\x1C" "7"}, // the finished transaction comes first
        {"22\x1C" "1", "22\x1C" "0\x1C" "1\x1C" "0\x1C" "000123\x1C" "a,b,c,d,e,f,g,h,i,j,k,l"},
        {"20\x1C" "1", "20\x1C" "0\x1C" "00\x1C\x1C"},
        {"22\x1C" "1", "22\x1C" "7"},
    });

    // Status 13 while no flow runs never lets go.
    peer.setIdleStatus(13);
    play({
        {"20\x1C" "1", "20\x1C" "0\x1C" "0D\x1C\x1C"},
        {"25\x1C" "1", "25\x1C" "0"},
        {"20\x1C" "1", "20\x1C" "0\x1C" "0D\x1C\x1C"},
    });
}

TEST_F(EServicePeerTest, ReassemblesFramesAndJournalsWhatCame)
{
    // Noise before a frame, a frame in three writes, a frame cut short by the next one.
    ASSERT_TRUE(link.write("xy\x02" "2"));
    ASSERT_TRUE(link.write("0\x1C"));
    ASSERT_TRUE(link.write("1\x03"));
    EXPECT_EQ(link.ask("\x2C"), IdleStatusReply);
    EXPECT_EQ(link.ask("\x02" "22\x02" "20\x1C" "1\x03\x2C"), IdleStatusReply);

    // A bad LRC is journalled and not answered: the next reply is the next request's.
    ASSERT_TRUE(link.write("\x02" "20\x1C" "1\x03\x2D"));
    EXPECT_EQ(link.ask(StatusRequest), IdleStatusReply);

    // Texts are read as Windows-1250.
    EXPECT_EQ(link.ask(framed("23\x1C" "1\x1C" "S1\x1C" "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1")),
              framed("23\x1C" "0"));

    // An empty body is a frame too, with an empty code.
    EXPECT_EQ(link.ask("\x02\x03\x03"), "\x02\x1C" "2\x03\x2D");

    ASSERT_TRUE(peer.waitForFrames(6, 2s));
    const QList<EServicePeer::Frame> journal = peer.journal();
    ASSERT_EQ(journal.size(), 6);
    EXPECT_EQ(journal.at(0).raw, StatusRequest);
    EXPECT_EQ(journal.at(1).raw, StatusRequest);
    EXPECT_EQ(journal.at(2).raw, "\x02" "20\x1C" "1\x03\x2D");
    EXPECT_EQ(journal.at(2).fields, (QStringList{"20", "1"}));
    EXPECT_FALSE(journal.at(2).lrcOk);
    EXPECT_TRUE(journal.at(3).lrcOk);
    EXPECT_EQ(journal.at(4).fields, (QStringList{"23", "1", "S1", QString::fromUtf8("Zażółć gęślą jaźń")}));
    EXPECT_EQ(journal.at(5).fields, QStringList{""});

    peer.clearJournal();
    EXPECT_TRUE(peer.journal().isEmpty());
}

TEST_F(EServicePeerTest, EotEndsTheConnectionAndTheFlowGoesOn)
{
    EXPECT_EQ(link.ask(SaleRequest), ChargeAccepted);
    ASSERT_TRUE(link.write("\x04"));
    EXPECT_TRUE(link.endsFromPeer());
    ASSERT_TRUE(peer.waitForFrames(2, 2s));
    const EServicePeer::Frame eot = peer.journal().at(1);
    EXPECT_EQ(eot.raw, "\x04");
    EXPECT_EQ(eot.fields, QStringList{"EOT"});
    EXPECT_TRUE(eot.lrcOk);

    TestLink again;
    ASSERT_TRUE(again.connectTcp(peer.port()));
    EXPECT_EQ(again.ask(StatusRequest), "\x02" "20\x1C" "0\x1C" "01\x1CS1\x1C\x03\x52");

    // A new connection replaces the old one.
    TestLink third;
    ASSERT_TRUE(third.connectTcp(peer.port()));
    EXPECT_EQ(third.ask(StatusRequest), "\x02" "20\x1C" "0\x1C" "02\x1CS2\x1C\x03\x52");
    EXPECT_TRUE(again.endsFromPeer());
}

TEST_F(EServicePeerTest, SpoilsRepliesAsTheFaultSays)
{
    struct Case
    {
        Fault fault;
        QByteArray reply; // to the status request; the information request after it is answered as ever
    };
    const Case cases[] = {
        {Fault::BadLrc, "\x02" "20\x1C" "0\x1C" "00\x1C\x1C\x03\xCE"},
        {Fault::OnlyCode, "\x02" "20\x03\x01"},
        {Fault::Busy, "\x02" "20\x1C" "7\x03\x2A"},
        {Fault::Split, IdleStatusReply},
        {Fault::Late, IdleStatusReply},
        {Fault::ShortEnd, IdleStatusReply}, // only for end requests
        {Fault::Silent, {}},
    };
    const QByteArray info = framed("26\x1C" "1\x1C" "1");
    const QByteArray infoReply = framed("26\x1C" "0\x1C" "eService TEST 1.0,SN123");
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        peer.setFault(c.fault, 1, 50);
        if (c.reply.isEmpty())
            ASSERT_TRUE(link.write(StatusRequest));
        else
            EXPECT_EQ(link.ask(StatusRequest), c.reply);
        EXPECT_EQ(link.ask(info), infoReply);
    }
}

TEST_F(EServicePeerTest, FaultsCountOnlyTheFramesThatAsk)
{
    const QByteArray busy = "\x02" "20\x1C" "7\x03\x2A";
    peer.setFault(Fault::Busy, 2);
    ASSERT_TRUE(link.write("\x02" "20\x1C" "1\x03\x2D")); // a bad LRC does not count
    EXPECT_EQ(link.ask(StatusRequest), busy);
    EXPECT_EQ(link.ask(StatusRequest), busy);
    EXPECT_EQ(link.ask(StatusRequest), IdleStatusReply);

    peer.setFault(Fault::Busy, 0); // until replaced
    for (int time = 0; time < 3; ++time)
        EXPECT_EQ(link.ask(StatusRequest), busy);
    peer.setFault(Fault::None);
    EXPECT_EQ(link.ask(StatusRequest), IdleStatusReply);
}

TEST_F(EServicePeerTest, SilentAndBusyLeaveTheRequestUndoneTheOthersDoIt)
{
    peer.setFault(Fault::Busy);
    EXPECT_EQ(link.ask(SaleRequest), "\x02" "21\x1C" "7\x03\x2B");
    peer.setFault(Fault::Silent);
    ASSERT_TRUE(link.write(SaleRequest));
    EXPECT_EQ(link.ask(StatusRequest), IdleStatusReply);

    peer.setFault(Fault::OnlyCode);
    EXPECT_EQ(link.ask(SaleRequest), QByteArrayLiteral("\x02" "21\x03\x00"));
    EXPECT_EQ(peer.chargeRequests(), 3);

    // The end reply cut to 10 items; the status requests before it let the fault by.
    peer.setFault(Fault::ShortEnd);
    for (const QByteArray status : {"01", "02", "04", "06"})
        ASSERT_EQ(link.ask(StatusRequest).mid(6, 2), status);
    EXPECT_EQ(link.ask(EndRequest),
              "\x02" "22\x1C" "0\x1C" "1\x1C" "0\x1C" "000123\x1C"
              "AUTH77,T0001,MID4455,************1234,2024-05-17,09:05:00,VISA,P,KASA1,DOC42\x03\x2A");
    EXPECT_EQ(link.ask(StatusRequest), IdleStatusReply);
}

} // namespace
