// Taking connections from a listening socket on loopback while the process has no
// descriptor left, and once it has one again.
#include "platform/ZulSocketAcceptor.h"

#include "tests/platform/ZulDescriptorExhaustion.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// Serves this thread's events for lMs, sleeping while there are none.
void serveEvents(int lMs)
{
    QEventLoop loop;
    QTimer::singleShot(lMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// The CPU time this thread used, in milliseconds.
double threadCpuMs()
{
    rusage usage = {};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
           usage.ru_stime.tv_usec / 1e3;
}

// A socket listening on a port of the loopback address the system chose.
class Listener
{
public:
    Listener()
    {
        fSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fSocket, reinterpret_cast<const sockaddr *>(&address), size);
        ::listen(fSocket, 8);
        ::getsockname(fSocket, reinterpret_cast<sockaddr *>(&address), &size);
        fAddress = address;
    }
    ~Listener() { ::close(fSocket); }
    int descriptor() const { return fSocket; }
    // A client connected to it (queued until taken); closed by the caller.
    int connect() const
    {
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return ::connect(client, reinterpret_cast<const sockaddr *>(&fAddress), sizeof fAddress) == 0 ? client : -1;
    }

private:
    int fSocket = -1;
    sockaddr_in fAddress = {};
};

TEST(ZulSocketAcceptor, RestsWhileNoDescriptorIsLeftAndTakesTheConnectionOnceOneIs)
{
    int argc = 1;
    char name[] = "platform_tests";
    char *argv[] = {name, nullptr};
    const std::unique_ptr<QCoreApplication> application =
        QCoreApplication::instance() ? nullptr : std::make_unique<QCoreApplication>(argc, argv);
    const Listener listener;
    int failures = 0;
    int recoveries = 0;
    std::vector<qintptr> accepted;
    QString reason;
    TZulSocketAcceptor acceptor(listener.descriptor(),
                                {[&](qintptr lDescriptor) {
                                     accepted.push_back(lDescriptor);
                                     return true;
                                 },
                                 [&](const QString &lReason) {
                                     ++failures;
                                     reason = lReason;
                                 },
                                 [&] { ++recoveries; }},
                                50);
    const int early = listener.connect();
    ASSERT_GE(early, 0);
    serveEvents(200);
    ASSERT_EQ(accepted.size(), 1u);

    // Its descriptor made before the others are taken.
    const int late = listener.connect();
    ASSERT_GE(late, 0);
    zultest::DescriptorExhaustion exhaustion;
    const double cpuBefore = threadCpuMs();
    serveEvents(500);
    const double cpuUsed = threadCpuMs() - cpuBefore;
    const int failuresMeanwhile = failures;
    const std::size_t acceptedMeanwhile = accepted.size();
    // Checked once descriptors are free again: a failed check wants some of its own.
    exhaustion.free();
    // Several looks, one report, and no spinning on the connection it cannot take.
    EXPECT_EQ(failuresMeanwhile, 1);
    EXPECT_EQ(reason, QStringLiteral("Too many open files"));
    EXPECT_EQ(acceptedMeanwhile, 1u);
    EXPECT_LT(cpuUsed, 250.0);

    serveEvents(300);
    EXPECT_EQ(recoveries, 1);
    EXPECT_EQ(failures, 1);
    ASSERT_EQ(accepted.size(), 2u);
    for (const qintptr fd : accepted) {
        EXPECT_EQ(::fcntl(int(fd), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        ::close(int(fd));
    }
    ::close(early);
    ::close(late);
}

} // namespace
