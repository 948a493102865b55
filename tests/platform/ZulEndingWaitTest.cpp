// The waits that serve events end by themselves once the program's end is asked for, whether
// before the wait or during it: the end's descriptor wakes them, no event or step does.
#include "platform/ZulEndingWait.h"
#include "platform/ZulProgramEnd.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

namespace {

constexpr int64_t kNoBound = std::numeric_limits<int64_t>::max();

class ZulEndingWaitTest : public ::testing::Test
{
protected:
    ~ZulEndingWaitTest() override { ZulForgetProgramEnd(); }

    int fArgc = 1;
    char fName[16] = "platform_tests";
    char *fArgv[2] = {fName, nullptr};
    QCoreApplication fApp{fArgc, fArgv};
};

// Asks for the end from a thread of its own, as a signal handler does: no event is posted.
void askTheEndFromAnotherThread()
{
    std::thread([] { ZulAskProgramEnd(); }).join();
}

// Asks for the end from a thread of its own once the wait had time to block for the next
// event; asked earlier, the test still passes, only without showing the wake-up.
class TLateEnd
{
public:
    void start()
    {
        fThread = std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ZulAskProgramEnd();
        });
    }
    ~TLateEnd()
    {
        if (fThread.joinable())
            fThread.join();
    }

private:
    std::thread fThread;
};

} // namespace

// Nothing but the end's descriptor can wake these waits: they have no bound and no step.
TEST_F(ZulEndingWaitTest, AnEndAskedWhileServingEventsEndsTheWait)
{
    TLateEnd end;
    QTimer::singleShot(0, [&end] { end.start(); });
    EXPECT_FALSE(ZulServeEventsUntil({}, kNoBound));
}

TEST_F(ZulEndingWaitTest, AnEndAskedWhileAPumpingWaitPausesEndsIt)
{
    int pumps = 0;
    EXPECT_FALSE(ZulPumpingWait(kNoBound, kNoBound, [&pumps] {
        ++pumps;
        askTheEndFromAnotherThread();
    }));
    EXPECT_EQ(pumps, 1);
}

TEST_F(ZulEndingWaitTest, AnEndAskedBeforeTheWaitEndsItAtOnce)
{
    ZulAskProgramEnd();
    int pumps = 0;
    EXPECT_FALSE(ZulServeEventsUntil({}, kNoBound));
    EXPECT_FALSE(ZulPumpingWait(kNoBound, 100, [&pumps] { ++pumps; }));
    EXPECT_EQ(pumps, 0);
}

TEST_F(ZulEndingWaitTest, TheWaitEndsWhenItsConditionHoldsOrItsBoundPasses)
{
    bool closed = false;
    QTimer::singleShot(0, [&closed] { closed = true; });
    EXPECT_TRUE(ZulServeEventsUntil([&closed] { return closed; }, kNoBound));

    EXPECT_FALSE(ZulServeEventsUntil([] { return false; }, 1));
    EXPECT_FALSE(ZulServeEventsUntil({}, 0));

    int pumps = 0;
    EXPECT_TRUE(ZulPumpingWait(kNoBound, 1, [&pumps] { ++pumps; }, [&pumps] { return pumps == 3; }));
    EXPECT_EQ(pumps, 3);
    EXPECT_FALSE(ZulPumpingWait(250, 100, [&pumps] { ++pumps; }));
    EXPECT_EQ(pumps, 6);
}

// A try waits on something of its own (a lock, a condition): the end is seen between tries,
// and the first try is made even after it, so that a free lock is still taken at the end.
TEST_F(ZulEndingWaitTest, TriesEndAtSuccessAtGivingUpOrAtTheProgramsEnd)
{
    int tries = 0;
    int between = 0;
    EXPECT_TRUE(ZulTryUntil([&tries] { return ++tries == 3; }, {}, [&between] { ++between; }));
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(between, 2);

    tries = 0;
    EXPECT_FALSE(ZulTryUntil([&tries] { return ++tries > 5; }, [&tries] { return tries == 2; }));
    EXPECT_EQ(tries, 2);

    tries = 0;
    EXPECT_FALSE(ZulTryUntil([&tries] {
        if (++tries == 2)
            askTheEndFromAnotherThread();
        return false;
    }, {}));
    EXPECT_EQ(tries, 2);
    EXPECT_TRUE(ZulTryUntil([] { return true; }, {}));
}

// As in the running program: the wait inside an event its loop serves.
TEST_F(ZulEndingWaitTest, AnEndAskedWhileAnEventOfTheLoopWaitsEndsTheWait)
{
    bool ended = false;
    TLateEnd end;
    QTimer::singleShot(0, [&ended, &end] {
        end.start();
        ended = !ZulServeEventsUntil({}, kNoBound);
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    EXPECT_TRUE(ended);
}
