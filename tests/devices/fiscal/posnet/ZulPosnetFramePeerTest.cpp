// The frame unit against the test printer: two implementations of the framing, checksum and
// code page that share no code must agree on every frame, over TCP and over a pseudo-terminal.
#include "tests/peers/PosnetPeer.h"
#include "devices/fiscal/posnet/ZulPosnetFrame.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using S = TZulPosnetReplyStatus;
using A = PosnetPeer::Answer;

PosnetPeer::Rule rule(A answer, int32_t errorCode = 0, int pieces = 2, int times = 0, const QByteArray &prefix = {})
{
    return {answer, errorCode, pieces, times, prefix, {}};
}

// The driver's end of the link, reduced to what these tests need.
class TestLink
{
public:
    ~TestLink() { close(); }

    bool connectTcp(uint16_t port)
    {
        close();
        fFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return fFd >= 0 && ::connect(fFd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }

    bool openDevice(const QString &path)
    {
        close();
        fFd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        return fFd >= 0;
    }

    bool write(QByteArrayView bytes)
    {
        return ::write(fFd, bytes.data(), static_cast<size_t>(bytes.size())) == bytes.size();
    }

    // What arrives until an ETX, the end of the connection or the deadline.
    QByteArray readReply(std::chrono::milliseconds timeout = 2000ms)
    {
        QByteArray reply;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!reply.contains('\x03')) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{fFd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buffer[512];
            const ssize_t n = ::read(fFd, buffer, sizeof buffer);
            if (n <= 0) {
                fClosedByPeer = true;
                break;
            }
            reply.append(buffer, n);
        }
        return reply;
    }

    TZulPosnetReply exchange(TZulPosnetCommand command)
    {
        if (!write(command.frame()))
            return {};
        return TZulPosnetReply::Parse(readReply());
    }

    bool closedByPeer() const { return fClosedByPeer; }

private:
    void close()
    {
        if (fFd >= 0)
            ::close(fFd);
        fFd = -1;
        fClosedByPeer = false;
    }

    int fFd = -1;
    bool fClosedByPeer = false;
};

class ZulPosnetFramePeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fPeer.startTcp());
        ASSERT_TRUE(fLink.connectTcp(fPeer.port()));
    }

    PosnetPeer fPeer;
    TestLink fLink;
};

TEST_F(ZulPosnetFramePeer, AnswersTheDriversQueries)
{
    struct Case
    {
        const char16_t *mnemonic;
        const char16_t *tag;
        const char16_t *value;
    };
    const Case cases[] = {
        {u"sid", u"nm", u"Posnet Thermal HD"},
        {u"sid", u"vr", u"2.01"},
        {u"vatget", u"va", u"23,00"},
        {u"vatget", u"ve", u"100,00"},
        {u"rtcget", u"da", u"2020-10-08,14:05"},
        {u"scomm", u"hr", u"1"},
        {u"sprn", u"pr", u"0"},
        {u"hdrget", u"tx", u"Sklep Żółw\nul. Łąkowa 5, Gdańsk"},
        {u"scnt", u"hn", u"345"},
        {u"trinit", u"", u"trinit"},
    };
    for (const Case &c : cases) {
        const TZulPosnetReply reply = fLink.exchange(TZulPosnetCommand(c.mnemonic));
        ASSERT_TRUE(reply.ok()) << QString::fromUtf16(c.mnemonic).toStdString();
        EXPECT_EQ(reply.mnemonic(), QString::fromUtf16(c.mnemonic));
        EXPECT_EQ(reply.resultParam(c.tag), QString::fromUtf16(c.value)) << QString::fromUtf16(c.mnemonic).toStdString();
    }
}

TEST_F(ZulPosnetFramePeer, AcceptsFramesAndJournalsThemDecoded)
{
    TZulPosnetCommand command(u"trline");
    command.add("na", u"Żółw gęś").add("vt", u"0");
    const QByteArray frame = command.frame();
    const TZulPosnetReply reply = fLink.exchange(command);
    EXPECT_EQ(reply.status(), S::Ok) << reply.errorCode();
    EXPECT_EQ(reply.entries(), QStringList{"trline"});
    EXPECT_EQ(fPeer.journal(), QStringList{QString::fromUtf16(u"trline\tnaŻółw gęś\tvt0\t")});
    EXPECT_EQ(fPeer.rawJournal(), QList<QByteArray>{frame});
}

TEST_F(ZulPosnetFramePeer, RefusesFrameWithWrongChecksum)
{
    ASSERT_TRUE(fLink.write("\x02sid\t#8A95\x03"));
    const TZulPosnetReply reply = TZulPosnetReply::Parse(fLink.readReply());
    EXPECT_EQ(reply.status(), S::Refused);
    EXPECT_EQ(reply.errorCode(), 5);
}

TEST_F(ZulPosnetFramePeer, ReassemblesFrameWrittenInPieces)
{
    const QByteArray frame = "xy" + TZulPosnetCommand(u"sid").frame();
    for (const char b : frame) {
        ASSERT_TRUE(fLink.write(QByteArrayView(&b, 1)));
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(TZulPosnetReply::Parse(fLink.readReply()).ok());
    EXPECT_EQ(fPeer.journal(), QStringList{"sid\t"});
}

TEST_F(ZulPosnetFramePeer, AnswersAsTold)
{
    struct Case
    {
        const char *name;
        PosnetPeer::Rule rule;
        S status;
        int32_t code;
    };
    const Case cases[] = {
        {"error frame", rule(A::Error, 2100), S::Refused, 2100},
        {"no checksum", rule(A::NoChecksum), S::NoChecksum, 0},
        {"short reply", rule(A::Short), S::NoReply, 9988},
        {"reply split in three", rule(A::Split, 0, 3), S::Ok, 0},
    };
    for (const Case &c : cases) {
        fPeer.setRule("sprn", c.rule);
        const TZulPosnetReply reply = fLink.exchange(TZulPosnetCommand(u"sprn"));
        EXPECT_EQ(reply.status(), c.status) << c.name;
        EXPECT_EQ(reply.errorCode(), c.code) << c.name;
    }
}

TEST_F(ZulPosnetFramePeer, StaysSilentOrCutsTheReplyAsTold)
{
    fPeer.setRule("sprn", rule(A::Silent));
    ASSERT_TRUE(fLink.write(TZulPosnetCommand(u"sprn").frame()));
    EXPECT_EQ(fLink.readReply(200ms), QByteArray());

    fPeer.setRule("sprn", rule(A::Truncated));
    ASSERT_TRUE(fLink.write(TZulPosnetCommand(u"sprn").frame()));
    EXPECT_EQ(fLink.readReply(200ms), QByteArray("\x02sprn\tpr0\t#C577"));
}

TEST_F(ZulPosnetFramePeer, AppliesRuleOnlyAsOftenAsTold)
{
    fPeer.setRule("sid", rule(A::Error, 1, 2, 1));
    EXPECT_EQ(fLink.exchange(TZulPosnetCommand(u"sid")).errorCode(), 1);
    EXPECT_TRUE(fLink.exchange(TZulPosnetCommand(u"sid")).ok());
}

TEST_F(ZulPosnetFramePeer, SendsPrefixBeforeItsReply)
{
    fPeer.setRule("scnt", rule(A::Normal, 0, 2, 0, "xy\x02sid\t#8A94\x03"));
    ASSERT_TRUE(fLink.write(TZulPosnetCommand(u"scnt").frame()));
    QByteArray bytes = fLink.readReply();
    while (bytes.count('\x03') < 2) {
        const QByteArray more = fLink.readReply();
        if (more.isEmpty())
            break;
        bytes += more;
    }
    const QList<QByteArrayView> frames = TZulPosnetFrame::SplitFrames(bytes);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(TZulPosnetReply::Parse(frames[0]).mnemonic(), u"sid");
    EXPECT_EQ(TZulPosnetReply::Parse(frames[1]).resultParam(u"fn"), u"8");
}

TEST_F(ZulPosnetFramePeer, ClosesConnectionAndAcceptsTheNext)
{
    fPeer.setRule("sid", rule(A::Close, 0, 2, 1));
    ASSERT_TRUE(fLink.write(TZulPosnetCommand(u"sid").frame()));
    EXPECT_EQ(fLink.readReply(), QByteArray());
    EXPECT_TRUE(fLink.closedByPeer());

    ASSERT_TRUE(fLink.connectTcp(fPeer.port()));
    EXPECT_TRUE(fLink.exchange(TZulPosnetCommand(u"sid")).ok());
}

TEST_F(ZulPosnetFramePeer, ReadsBackStoredHeader)
{
    EXPECT_TRUE(fLink.exchange(TZulPosnetCommand(u"hdrset").add("tx", u"Pasmanteria Ćma")).ok());
    EXPECT_EQ(fLink.exchange(TZulPosnetCommand(u"hdrget")).resultParam(u"tx"), u"Pasmanteria Ćma");
}

TEST(ZulPosnetFramePeerPty, AnswersOverPseudoTerminal)
{
    PosnetPeer peer;
    ASSERT_TRUE(peer.startPty());
    TestLink link;
    ASSERT_TRUE(link.openDevice(peer.devicePath()));
    const TZulPosnetReply reply = link.exchange(TZulPosnetCommand(u"hdrget"));
    ASSERT_TRUE(reply.ok()) << reply.errorCode();
    EXPECT_EQ(reply.resultParam(u"tx"), u"Sklep Żółw\nul. Łąkowa 5, Gdańsk");
    EXPECT_TRUE(peer.waitForFrames(1, 1s));
}

} // namespace
