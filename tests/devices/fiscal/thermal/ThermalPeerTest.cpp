// The Thermal test printer on its own: its frame reader, checksum, code pages, status bytes and
// answers, byte for byte, over TCP and a pseudo-terminal, before any driver is measured against it.
#include "tests/peers/ThermalPeer.h"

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
using A = ThermalPeer::Answer;

const QByteArray Enq("\x05");
const QByteArray Dle("\x10");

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

    // What arrives until it ends in ESC "\" (or holds lCount bytes), the link ends or the deadline.
    QByteArray read(qsizetype lCount = -1)
    {
        QByteArray reply;
        const auto deadline = std::chrono::steady_clock::now() + 2000ms;
        while (!reply.endsWith("\x1b\\") && (lCount < 0 || reply.size() < lCount)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd fd{fFd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buffer[512];
            const ssize_t n = ::read(fFd, buffer, lCount < 0 ? sizeof buffer : size_t(lCount - reply.size()));
            if (n <= 0)
                break;
            reply.append(buffer, n);
        }
        return reply;
    }

    QByteArray query(QByteArrayView frame) { return write(frame) ? read() : QByteArray(); }
    QByteArray status(QByteArrayView single) { return write(single) ? read(1) : QByteArray(); }

private:
    int fFd = -1;
};

class ThermalPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.startTcp());
        ASSERT_TRUE(link.connectTcp(peer.port()));
    }

    ThermalPeer peer;
    TestLink link;
};

TEST(ThermalPeerChecksum, IsFfXorTheBody)
{
    EXPECT_EQ(ThermalPeer::checksum("#v"), "AA");
    EXPECT_EQ(ThermalPeer::checksum("0$h"), "83");
    EXPECT_EQ(ThermalPeer::checksum(""), "FF");
    EXPECT_EQ(ThermalPeer::checksum("\xff"), "00");
}

TEST_F(ThermalPeerTest, AnswersEachQueryWithItsReplyFrame)
{
    struct Case
    {
        QByteArray query;
        QByteArray reply;
    };
    const Case cases[] = {
        {"\x1b" "P#vAA\x1b\\", "\x1b" "P1#XTHERMAL HD/2.01\x1b\\"},
        {"\x1b" "P#v\x1b\\", "\x1b" "P1#XTHERMAL HD/2.01\x1b\\"},
        {"\x1b" "P1#c8E\x1b\\", "\x1b" "P1#X24;5;17;9;5;0\x1b\\"},
        {"\x1b" "P#u\x1b\\", "\x1b" "P1#XSklep \xA1\xA2\x92w\rul. \x9C\x86kowa 5, Gda\xA4sk\x1b\\"},
        {"\x1b" "P50#s\x1b\\", "\x1b" "P50#X41/\x1b\\"},
        {"\x1b" "P23#sAE\x1b\\",
         "\x1b" "P23#X0;0;0;0;0;0;0;0;0/23.00/8.00/5.00/0.00/100/101/101/12/"
         "0.00/0.00/0.00/0.00/0.00/0.00/0.00/0.00/ABC12345678\x1b\\"},
        {"\x1b" "P$gChleb\rA/\x1b\\", "\x1b" "P1#X1/\x1b\\"},
        {"\x1b" "P#n\x1b\\", "\x1b" "P1#X0\x1b\\"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(link.query(c.query), c.reply) << c.query.toStdString();

    ASSERT_TRUE(peer.waitForFrames(2, 2s));
    const QList<ThermalPeer::Frame> frames = peer.frames();
    EXPECT_EQ(frames.at(0).text, "#v");
    EXPECT_EQ(frames.at(0).command, "#v");
    EXPECT_TRUE(frames.at(0).checksummed);
    EXPECT_EQ(frames.at(0).raw, "\x1b" "P#vAA\x1b\\");
    EXPECT_FALSE(frames.at(1).checksummed);
}

TEST_F(ThermalPeerTest, CommandsSetWhatTheQueriesReadBack)
{
    ASSERT_TRUE(link.write("\x1b" "P24;12;31;23;59;58$c84\x1b\\"));
    EXPECT_EQ(link.query("\x1b" "P1#c\x1b\\"), "\x1b" "P1#X24;12;31;23;59;58\x1b\\");
    ASSERT_TRUE(link.write("\x1b" "P0$f\xA3\xA2\x92ko\nKas 2\xff\x1b\\"));
    EXPECT_EQ(link.query("\x1b" "P#u\x1b\\"), "\x1b" "P1#X\xA3\xA2\x92ko\rKas 2\x1b\\");
    EXPECT_EQ(peer.header(), (QStringList{QString::fromUtf8("Óółko"), "Kas 2"}));

    peer.setStatusReply("1;2;3;4;5;6;7;8;9/23.00/7");
    peer.setItemState(0);
    peer.setVersion("INNOVA PRO/1.05");
    EXPECT_EQ(link.query("\x1b" "P23#s\x1b\\"), "\x1b" "P23#X1;2;3;4;5;6;7;8;9/23.00/7\x1b\\");
    EXPECT_EQ(link.query("\x1b" "P$gX\rA/\x1b\\"), "\x1b" "P1#X0/\x1b\\");
    EXPECT_EQ(link.query("\x1b" "P#v\x1b\\"), "\x1b" "P1#XINNOVA PRO/1.05\x1b\\");
}

TEST_F(ThermalPeerTest, StatusBytesFollowTheStateAndTheTransaction)
{
    EXPECT_EQ(link.status(Enq), "\x6d"); // TRF, CMD, FSK
    EXPECT_EQ(link.status(Dle), "\x74"); // ONL

    ASSERT_TRUE(link.write("\x1b" "P0$h83\x1b\\"));
    EXPECT_EQ(link.status(Enq), "\x6f"); // PAR too
    EXPECT_EQ(peer.transaction(), ThermalPeer::Transaction::Receipt);

    peer.setFiscal(false);
    EXPECT_EQ(link.status(Enq), "\x66");
    peer.setNoPaper(true);
    peer.setDeviceError(true);
    peer.setOnline(false);
    EXPECT_EQ(link.status(Dle), "\x73");

    ASSERT_TRUE(peer.waitForFrames(6, 2s));
    EXPECT_EQ(peer.journal(), (QStringList{"ENQ", "DLE", "0$h", "ENQ", "ENQ", "DLE"}));
}

TEST_F(ThermalPeerTest, RefusedCommandClearsCmdAndTheErrorQueryGivesItsNumber)
{
    struct Case
    {
        QByteArray command;
        QByteArray enq;       // the status byte right after it
        QByteArray errorData; // the "#n" reply's data
    };
    const Case cases[] = {
        {"\x1b" "P1$lChleb\r1\rA/3.50/3.50/\x1b\\", "\x69", "21"},
        {"\x1b" "P1;0;0;0;0$e\r3.50/3.50/\x1b\\", "\x69", "21"},
        {"\x1b" "P0$h83\x1b\\", "\x6f", "0"},
        {"\x1b" "P1;0;1;0;0;0;0;0;0;$h1/2024\r\x1b\\", "\x6b", "95"},
        {"\x1b" "P1$lChleb\r1\rA/3.50/3.50/\x1b\\", "\x6f", "0"},
        {"\x1b" "P1;0;0;0;0$e\r3.50/3.50/82\x1b\\", "\x6d", "0"},
        {"\x1b" "Pno command\x1b\\", "\x69", "1022"},
        {"\x1b" "P0$h\x1b\\", "\x6f", "0"},
        {"\x1b" "P0;0;0$e\x1b\\", "\x6d", "0"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(link.write(c.command));
        EXPECT_EQ(link.status(Enq), c.enq) << c.command.toStdString();
        EXPECT_EQ(link.query("\x1b" "P#n\x1b\\"), "\x1b" "P1#X" + c.errorData + "\x1b\\") << c.command.toStdString();
    }
    // One receipt closed, one cancelled.
    EXPECT_EQ(peer.lastDocument(), 42);
    EXPECT_EQ(peer.receiptCount(), 13);
    EXPECT_EQ(link.query("\x1b" "P50#s\x1b\\"), "\x1b" "P50#X42/\x1b\\");

    // A refusal by rule leaves the command undone; the command with its parameters wins over
    // the command alone.
    peer.setRule("$h", {A::Refuse, 1006, 3, 1});
    peer.setRule("50#s", {A::Refuse, 1005, 3, 1});
    ASSERT_TRUE(link.write("\x1b" "P0$h83\x1b\\"));
    EXPECT_EQ(link.status(Enq), "\x69");
    EXPECT_EQ(link.query("\x1b" "P#n\x1b\\"), "\x1b" "P1#X1006\x1b\\");
    EXPECT_EQ(peer.transaction(), ThermalPeer::Transaction::None);
    ASSERT_TRUE(link.write("\x1b" "P50#s\x1b\\")); // no reply: the ENQ byte is the next thing to come
    EXPECT_EQ(link.status(Enq), "\x69");
    EXPECT_EQ(link.query("\x1b" "P23#s\x1b\\").left(14), "\x1b" "P23#X0;0;0;0;");
    EXPECT_EQ(link.status(Enq), "\x6d");
}

TEST_F(ThermalPeerTest, JournalsTheBodyDecodedInTheCodePage)
{
    const QString line = QString::fromUtf8("1$lZażółć gęślą jaźń\r1\rA/3.50/3.50/");
    ASSERT_TRUE(link.write("\x1b" "P0$h\x1b\\"));
    ASSERT_TRUE(link.write("\x1b" "P1$lZa\xA7\xA2\x92\x8D g\x91\x9El\x86 ja\xA6\xA4\r1\rA/3.50/3.50/73\x1b\\"));
    ASSERT_TRUE(peer.waitForFrames(2, 2s)); // read in Mazovia before the code page changes
    peer.setCodePage(ThermalPeer::CodePage::Windows1250);
    // A line number sent as a byte may be "#"; noise, single bytes and a frame in two writes.
    ASSERT_TRUE(link.write("xx\x07\x18\x1b" "P#$lZa\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F"));
    ASSERT_TRUE(link.write("\xF1\r1\rA/3.50/3.50/\x1b\\"));
    // A frame cut short by the next one is dropped.
    ASSERT_TRUE(link.write("\x1b" "P1$lhalf\x1b" "P#v\x1b\\"));
    ASSERT_TRUE(peer.waitForFrames(6, 2s));

    const QList<ThermalPeer::Frame> frames = peer.frames();
    ASSERT_EQ(frames.size(), 6);
    EXPECT_EQ(frames.at(1).text, line);
    EXPECT_TRUE(frames.at(1).checksummed);
    EXPECT_EQ(frames.at(1).parameters, "1");
    EXPECT_EQ(frames.at(1).command, "$l");
    EXPECT_EQ(frames.at(1).fields, QString::fromUtf8("Zażółć gęślą jaźń\r1\rA/3.50/3.50/"));
    EXPECT_EQ(frames.at(2).text, "BEL");
    EXPECT_EQ(frames.at(2).raw, "\x07");
    EXPECT_EQ(frames.at(3).text, "CAN");
    EXPECT_EQ(frames.at(4).text, QString(line).replace(0, 1, u'#'));
    EXPECT_EQ(frames.at(4).parameters, "#");
    EXPECT_EQ(frames.at(4).command, "$l");
    EXPECT_FALSE(frames.at(4).checksummed);
    EXPECT_EQ(frames.at(5).text, "#v");

    // Replies go out in the code page too.
    peer.setHeader({QString::fromUtf8("Łódź")});
    EXPECT_EQ(link.read(), "\x1b" "P1#XTHERMAL HD/2.01\x1b\\"); // the reply to the "#v" above
    EXPECT_EQ(link.query("\x1b" "P#u\x1b\\"), "\x1b" "P1#X\xA3\xF3" "d\x9F\x1b\\");
}

TEST_F(ThermalPeerTest, MisbehavesAsTheRuleSays)
{
    const QByteArray version = "\x1b" "P#vAA\x1b\\";
    const QByteArray reply = "\x1b" "P1#XTHERMAL HD/2.01\x1b\\";

    peer.setRule("#v", {A::Split, 0, 4, 1});
    EXPECT_EQ(link.query(version), reply);
    EXPECT_EQ(link.query(version), reply);

    // A cut reply: the next reply follows right after it, its end never came.
    peer.setRule("#v", {A::Cut, 0, 3, 1});
    ASSERT_TRUE(link.write(version));
    EXPECT_EQ(link.query(version), reply.chopped(2) + reply);

    // Silent: no reply to the frame nor status byte to the ENQ; the next answer comes first.
    peer.setRule("#v", {A::Silent, 0, 3, 1});
    peer.setRule("ENQ", {A::Silent, 0, 3, 1});
    ASSERT_TRUE(link.write(version));
    ASSERT_TRUE(link.write(Enq));
    EXPECT_EQ(link.status(Dle), "\x74");
    EXPECT_EQ(link.status(Enq), "\x6d");

    // A printer that is off answers frames but no status query.
    peer.setStatusSilent(true);
    ASSERT_TRUE(link.write(Enq + Dle));
    EXPECT_EQ(link.query(version), reply);
}

TEST_F(ThermalPeerTest, CallsBackOnItsThreadWithEachEntry)
{
    QStringList seen;
    peer.setOnFrame([&seen](const ThermalPeer::Frame &lFrame) { seen.append(lFrame.command + lFrame.text); });
    EXPECT_EQ(link.status(Enq), "\x6d");
    EXPECT_EQ(link.query("\x1b" "P#v\x1b\\"), "\x1b" "P1#XTHERMAL HD/2.01\x1b\\");
    EXPECT_EQ(seen, (QStringList{"ENQ", "#v#v"}));
    peer.clearJournal();
    EXPECT_TRUE(peer.journal().isEmpty());
}

TEST(ThermalPeerPty, AnswersOverAPseudoTerminal)
{
    ThermalPeer peer;
    ASSERT_TRUE(peer.startPty());
    TestLink link;
    ASSERT_TRUE(link.openDevice(peer.devicePath()));
    EXPECT_EQ(link.status(Enq), "\x6d");
    EXPECT_EQ(link.query("\x1b" "P#vAA\x1b\\"), "\x1b" "P1#XTHERMAL HD/2.01\x1b\\");
}

} // namespace
