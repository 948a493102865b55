// The emulator host's server on loopback when the process has no descriptor left (it rests,
// says so once and serves again once descriptors are free) and when it holds as many clients
// as it may (the newest is refused, the others are still answered).
#include "tests/emulators/ZulEmulatorTestHost.h"
#include "tests/platform/ZulDescriptorExhaustion.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using zultest::EmulatorClient;
using zultest::EmulatorTest;

const QByteArray kRtcGet = "\x02rtcget\t#7D61\x03";
const QByteArray kRtcGetAnswer = "\x02rtcget\tda2024-05-17;09:05\t#35FB\x03";

// The CPU time of the whole process, every thread's, in milliseconds.
double processCpuMs()
{
    rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
           usage.ru_stime.tv_usec / 1e3;
}

TEST_F(EmulatorTest, RestsWhileNoDescriptorIsLeftSaysSoOnceAndServesAgainOnceOneIs)
{
    const uint16_t port = listen();
    // The client's descriptor is made before the others are taken; it connects after.
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    zultest::DescriptorExhaustion exhaustion;
    const bool connected = ::connect(client, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    const double cpuBefore = processCpuMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const double cpuUsed = processCpuMs() - cpuBefore;
    const int32_t clientsMeanwhile = fHost->ClientCount();
    exhaustion.free();

    ASSERT_TRUE(connected);
    EXPECT_LT(cpuUsed, 300.0);
    EXPECT_EQ(clientsMeanwhile, 0);
    EmulatorClient served(EmulatorClient::Connected{client});
    EXPECT_EQ(served.Exchange(kRtcGet), kRtcGetAnswer);
    const QStringList log = fEmulatorLog.Lines();
    EXPECT_EQ(log.count(" *** FiscalEmulator: Error: Too many open files: new connections wait until descriptors are free"), 1)
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.count("FiscalEmulator: Status: Accepting connections again"), 1);
}

TEST_F(EmulatorTest, RefusesClientsPastTheBoundAndStillAnswersThoseItHolds)
{
    fHost->setMaxConnections(2);
    const uint16_t port = listen();
    auto first = std::make_unique<EmulatorClient>(port);
    EmulatorClient second(port);
    ASSERT_TRUE(zultest::WaitUntil([&] { return fHost->ClientCount() == 2; }));

    EmulatorClient third(port);
    EmulatorClient fourth(port);
    EXPECT_TRUE(third.ClosedByServer());
    EXPECT_TRUE(fourth.ClosedByServer());
    EXPECT_EQ(second.Exchange(kRtcGet), kRtcGetAnswer);
    EXPECT_EQ(fHost->ClientCount(), 2);

    first.reset();
    ASSERT_TRUE(zultest::WaitUntil([&] { return fHost->ClientCount() == 1; }));
    EmulatorClient fifth(port);
    EXPECT_EQ(fifth.Exchange(kRtcGet), kRtcGetAnswer);
    const QStringList log = fEmulatorLog.Lines();
    EXPECT_EQ(log.count("FiscalEmulator: Too many connections (2): new ones are refused"), 1)
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.count("FiscalEmulator: Connections below the bound again: new ones are taken"), 1);
}

// A client that sends a frame one byte at a time, never ending it, is cut off at the frame's
// bound from its first byte, while another client is answered meanwhile.
TEST_F(EmulatorTest, CutsOffAClientThatTricklesAFrameAtTheFrameBound)
{
    fHost->setUnfinishedLimit(std::chrono::milliseconds(300));
    const uint16_t port = listen();
    EmulatorClient trickler(port);
    EmulatorClient other(port);
    trickler.Send("\x02rtc");
    EXPECT_EQ(other.Exchange(kRtcGet), kRtcGetAnswer);
    EXPECT_TRUE(trickler.TrickleUntilClosed('x'));
    EXPECT_EQ(other.Exchange(kRtcGet), kRtcGetAnswer);
    ASSERT_TRUE(zultest::WaitUntil([&] { return fHost->ClientCount() == 1; }));
}

} // namespace
