// The loop the program runs: events posted to it before it runs wake it with one write, not
// one each (a window of a few hundred items posts as many), and every one is delivered.
#include "platform/ZulEventLoop.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Write system calls the process has made so far; -1 where the system does not count them.
qint64 writeCalls()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("syscw:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

class TCountedEvents : public QObject
{
public:
    int received = 0;

    bool event(QEvent *lEvent) override
    {
        if (lEvent->type() != QEvent::User)
            return QObject::event(lEvent);
        ++received;
        return true;
    }
};

} // namespace

TEST(ZulEventLoopTest, EventsPostedBeforeTheLoopRunsWakeItOnce)
{
    ZulUsePlainEventLoop();
    int argc = 1;
    char name[] = "platform_tests";
    char *argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);
    if (writeCalls() < 0)
        GTEST_SKIP() << "the system does not count write calls";
    TCountedEvents events;
    constexpr int kPosted = 500;
    const qint64 before = writeCalls();
    for (int i = 0; i < kPosted; ++i)
        QCoreApplication::postEvent(&events, new QEvent(QEvent::User));
    const qint64 written = writeCalls() - before;
    QCoreApplication::processEvents();
    EXPECT_EQ(events.received, kPosted);
    EXPECT_LT(written, kPosted / 10);
}
