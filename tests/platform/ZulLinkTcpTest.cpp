#include "platform/ZulLinkTcp.h"
#include "platform/ZulProgramEnd.h"

#include "tests/platform/ZulLinkTestPrinters.h"
#include "tests/ZulTestDeviceEnds.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using zultest::Listener;
using zultest::Socket;


// Whether the connection ends (the other side closed it) within 5 s, no bytes coming first.
bool seesTheEnd(const Socket &peer)
{
    pollfd entry{peer.fd(), POLLIN, 0};
    char byte = 0;
    return ::poll(&entry, 1, 5000) == 1 && ::recv(peer.fd(), &byte, 1, 0) == 0;
}

class ZulLinkTcpToPeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(listener.port(), 0) << "no loopback port available";
        ASSERT_TRUE(link.open(QStringLiteral("127.0.0.1"), listener.port(), 3000)) << link.lastError().toStdString();
        peer = listener.accept();
        ASSERT_GE(peer.fd(), 0);
    }

    Listener listener;
    ZulLinkTcp link;
    Socket peer;
};

TEST_F(ZulLinkTcpToPeer, RequestAndReplyPassByteForByteAndAReplyInPiecesIsJoined)
{
    // Polish letters in Windows-1250 and in UTF-8: a link never converts.
    const QByteArray request("\x02trline\tnaZa\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1\t#1A2B\x03");
    const QByteArray reply("\x02trline\tnaZa\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87\t#0F0F\x03");

    ASSERT_TRUE(link.write(request, 1000)) << link.lastError().toStdString();
    EXPECT_EQ(peer.receive(request.size()), request);

    peer.send(reply.left(9));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a separate segment
    peer.send(reply.mid(9));
    const ZulLinkRead read = link.readUntil('\x03', 2000, 999);

    EXPECT_EQ(read.status, ZulLinkStatus::Ok);
    EXPECT_EQ(read.bytes, reply);
}

TEST_F(ZulLinkTcpToPeer, APeerThatNeverAnswersEndsTheReadAtItsTimeOut)
{
    ASSERT_TRUE(link.write("\x02sid\t#8A94\x03", 1000));

    const auto start = Clock::now();
    const ZulLinkRead read = link.readUntil('\x03', 150, 999);
    const auto waited = Clock::now() - start;

    EXPECT_EQ(read.status, ZulLinkStatus::TimedOut);
    EXPECT_TRUE(read.bytes.isEmpty());
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_LT(waited, std::chrono::seconds(10)) << "the time-out bounds the wait";
    EXPECT_TRUE(link.isOpen()) << "a time-out leaves the link open";
}

TEST_F(ZulLinkTcpToPeer, APeerThatClosesMidReplyEndsTheReadAsClosedWithWhatCame)
{
    peer.send("\x02sid\tnmPosnet");
    peer.close();

    const ZulLinkRead read = link.readUntil('\x03', 2000, 999);

    EXPECT_EQ(read.status, ZulLinkStatus::Closed);
    EXPECT_EQ(read.bytes, QByteArray("\x02sid\tnmPosnet"));
    EXPECT_EQ(link.lastError(), QStringLiteral("The link was closed by the other end"));
}

TEST_F(ZulLinkTcpToPeer, FlushInputDiscardsAStaleReply)
{
    peer.send("stale");
    ASSERT_EQ(link.readSome(1, 2000).bytes, QByteArray("s"));  // the rest waits in the system

    link.flushInput();
    peer.send("\x02" "fresh\x03");

    EXPECT_EQ(link.readUntil('\x03', 2000, 999).bytes, QByteArray("\x02" "fresh\x03"));
}

TEST_F(ZulLinkTcpToPeer, CloseFromAnotherThreadWakesABlockedReader)
{
    ZulLinkRead read;
    std::thread reader([&] { read = link.readUntil('\x03', 60000, 999); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it block

    link.close();
    reader.join();

    EXPECT_EQ(read.status, ZulLinkStatus::Closed);
    EXPECT_TRUE(seesTheEnd(peer));
}

// Once the program's end is asked for, a read waiting for a silent device ends at once, and so
// does every later wait, so a program going down never waits out a device's time-out.
TEST_F(ZulLinkTcpToPeer, TheProgramsEndWakesABlockedReaderAndEndsEveryLaterWait)
{
    struct Forget
    {
        ~Forget() { ZulForgetProgramEnd(); }
    } forget;
    ZulLinkRead read;
    std::thread reader([&] { read = link.readUntil('\x03', 60000, 999); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it block

    ZulAskProgramEnd();
    reader.join();
    const auto start = Clock::now();
    const ZulLinkRead later = link.readSome(16, 60000);

    EXPECT_EQ(read.status, ZulLinkStatus::Closed);
    EXPECT_EQ(later.status, ZulLinkStatus::Closed);
    EXPECT_EQ(link.lastError(), QStringLiteral("The program is ending"));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
}

TEST(ZulLinkTcp, AClosedPortRefusesAtOnce)
{
    uint16_t port = 0;
    {
        const Listener closedSoon;
        port = closedSoon.port();
    }
    ZulLinkTcp link;

    EXPECT_FALSE(link.open(QStringLiteral("127.0.0.1"), port, 3000));
    EXPECT_EQ(link.lastError(), QStringLiteral("127.0.0.1:%1: Connection refused").arg(port));
    EXPECT_FALSE(link.isOpen());
}

TEST(ZulLinkTcp, ConnectGivesUpAtItsTimeOutWhenThePeerDoesNotAcceptAndRunsTheCallersWorkMeanwhile)
{
    // A listener with a backlog of 0 takes one connection; later attempts get no answer.
    const Listener full(0);
    ASSERT_NE(full.port(), 0);
    ZulLinkTcp fillers[8];
    for (ZulLinkTcp &filler : fillers) {
        if (!filler.open(QStringLiteral("127.0.0.1"), full.port(), 200))
            break;
    }
    ZulLinkTcp link;
    int waitingRuns = 0;

    const auto start = Clock::now();
    const bool opened = link.open(QStringLiteral("127.0.0.1"), full.port(), 200, [&] { ++waitingRuns; });
    const auto waited = Clock::now() - start;

    EXPECT_FALSE(opened);
    EXPECT_EQ(link.lastError(), QStringLiteral("127.0.0.1:%1: Connection timed out").arg(full.port()));
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::seconds(10)) << "the time-out bounds the wait";
    EXPECT_GT(waitingRuns, 0) << "the caller's work runs while the connect waits";
}

TEST(ZulLinkTcp, ALinkThatIsNotOpenRefusesReadsAndWrites)
{
    ZulLinkTcp link;

    EXPECT_FALSE(link.write("x", 100));
    EXPECT_EQ(link.lastError(), QStringLiteral("The link is not open"));
    EXPECT_EQ(link.readSome(10, 100).status, ZulLinkStatus::Closed);
    EXPECT_FALSE(link.open(QStringLiteral("127.0.0.1"), 0, 100));
    EXPECT_EQ(link.lastError(), QStringLiteral("127.0.0.1:0: Invalid port"));
}

TEST(ZulLinkTcp, AnOpenLinkIsClosedBeforeOpeningAnother)
{
    const Listener first;
    const Listener second;
    ZulLinkTcp link;
    ASSERT_TRUE(link.open(QStringLiteral("127.0.0.1"), first.port(), 3000));
    const Socket firstPeer = first.accept();

    ASSERT_TRUE(link.open(QStringLiteral("127.0.0.1"), second.port(), 3000));
    const Socket secondPeer = second.accept();

    EXPECT_TRUE(seesTheEnd(firstPeer)) << "the first connection ended";
    ASSERT_TRUE(link.write("\x02" "x\x03", 1000));
    EXPECT_EQ(secondPeer.receive(3), QByteArray("\x02" "x\x03"));
}

}  // namespace
