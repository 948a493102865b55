// The read of an answer against a scripted link and a clock that moves only as the link waits:
// how each way of ending comes about and what was received by then.
#include "devices/ZulAnswerRead.h"

#include "platform/ZulLink.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace {

// A link that hands out one scripted read per call; once the script is out, each read waits
// its whole time-out on the test clock and brings nothing.
class ScriptedLink : public ILink
{
public:
    ScriptedLink(std::deque<ZulLinkRead> lScript, std::shared_ptr<int64_t> lNow)
        : fScript(std::move(lScript)), fNow(std::move(lNow))
    {
    }

    void close() override {}
    bool isOpen() const override { return true; }
    bool write(const QByteArray &, int) override { return true; }

    std::vector<int> chunks; // maxBytes of each read

protected:
    ZulLinkRead receive(int lMaxBytes, int lTimeoutMs) override
    {
        chunks.push_back(lMaxBytes);
        if (fScript.empty()) {
            *fNow += lTimeoutMs;
            return {ZulLinkStatus::TimedOut, {}};
        }
        ZulLinkRead next = fScript.front();
        fScript.pop_front();
        return next;
    }
    void discardReceived() override {}

private:
    std::deque<ZulLinkRead> fScript;
    std::shared_ptr<int64_t> fNow;
};

ZulLinkRead ok(const char *lBytes)
{
    return {ZulLinkStatus::Ok, QByteArray(lBytes)};
}

// An answer ends with "\n"; a "!" is noise after which none can come.
ZulAnswerState lineState(const QByteArray &, const QByteArray &lReceived)
{
    if (lReceived.contains('!'))
        return ZulAnswerState::GiveUp;
    return lReceived.endsWith('\n') ? ZulAnswerState::Whole : ZulAnswerState::More;
}

struct ReadRun
{
    ZulAnswerRead read;
    int reads = 0;
    std::vector<int32_t> sleeps;
    int pumps = 0;
};

ReadRun readAnswer(std::deque<ZulLinkRead> lScript, const ZulAnswerWait &lWait)
{
    auto now = std::make_shared<int64_t>(0);
    ScriptedLink link(std::move(lScript), now);
    ReadRun run;
    ZulDriverClock clock;
    clock.nowMs = [now] { return *now; };
    clock.sleepMs = [now, &run](int32_t lMs) {
        run.sleeps.push_back(lMs);
        *now += lMs;
    };
    run.read = ZulReadAnswer(link, clock, lWait, lineState, [&run] { ++run.pumps; });
    run.reads = static_cast<int>(link.chunks.size());
    return run;
}

ZulAnswerWait waitOf(int64_t lFirstMs, int64_t lTryMs, int lTries, qsizetype lMaxBytes = 0)
{
    ZulAnswerWait wait;
    wait.firstMs = lFirstMs;
    wait.tryMs = lTryMs;
    wait.tries = lTries;
    wait.maxBytes = lMaxBytes;
    return wait;
}

TEST(ZulReadAnswer, EndsAsTheBytesTheLinkAndTheClockDecide)
{
    struct Case
    {
        const char *name;
        std::deque<ZulLinkRead> script;
        ZulAnswerWait wait;
        ZulAnswerEnd end;
        QByteArray received;
        int reads;
    };
    const Case cases[] = {
        {"an answer split over three reads", {ok("ab"), ok("c"), ok("d\n")}, waitOf(0, 100, 10),
         ZulAnswerEnd::Whole, "abcd\n", 3},
        {"the link closed mid-answer", {ok("ab"), {ZulLinkStatus::Closed, "c"}}, waitOf(0, 100, 10),
         ZulAnswerEnd::LinkLost, "abc", 2},
        {"the link failed before any byte", {{ZulLinkStatus::Failed, {}}}, waitOf(0, 100, 10),
         ZulAnswerEnd::LinkLost, "", 1},
        {"an answer whole in the read that closed the link", {ok("ab"), {ZulLinkStatus::Closed, "\n"}},
         waitOf(0, 100, 10), ZulAnswerEnd::Whole, "ab\n", 2},
        {"noise the protocol gives up on, before the link's end", {{ZulLinkStatus::Closed, "a!"}},
         waitOf(0, 100, 10), ZulAnswerEnd::GaveUp, "a!", 1},
        // 1000 ms + 2 x 100 ms in reads of at most 50 ms, after the two that brought bytes.
        {"the wait over with half an answer", {ok("ab"), ok("c")}, waitOf(1000, 100, 2),
         ZulAnswerEnd::TimedOut, "abc", 2 + 24},
        {"no try counts as one", {}, waitOf(0, 100, 0), ZulAnswerEnd::TimedOut, "", 2},
        {"more than the bound without an answer", {ok("abcd"), ok("ef")}, waitOf(0, 100, 10, 5),
         ZulAnswerEnd::TooLong, "abcdef", 2},
        {"the link's end counts before the bound", {ok("abcd"), {ZulLinkStatus::Closed, "ef"}},
         waitOf(0, 100, 10, 5), ZulAnswerEnd::LinkLost, "abcdef", 2},
    };
    for (const Case &c : cases) {
        const ReadRun run = readAnswer(c.script, c.wait);
        EXPECT_EQ(run.read.end, c.end) << c.name;
        EXPECT_EQ(run.read.received, c.received) << c.name;
        EXPECT_EQ(run.reads, c.reads) << c.name;
    }
}

TEST(ZulReadAnswer, PumpsBetweenReadsAndPausesAfterEachReadWithBytes)
{
    ZulAnswerWait wait = waitOf(0, 1000, 1);
    wait.pauseAfterBytesMs = 5;
    const ReadRun run = readAnswer({ok("a"), {ZulLinkStatus::TimedOut, {}}, ok("b"), ok("\n")}, wait);
    EXPECT_EQ(run.read.end, ZulAnswerEnd::Whole);
    EXPECT_EQ(run.sleeps, (std::vector<int32_t>{5, 5, 5}));
    EXPECT_EQ(run.pumps, 3) << "between the reads, not after the answer";
}

TEST(ZulReadAnswer, ReadsAtOnceOnlyWhenAskedWhenTheClockIsAlreadyPastTheWait)
{
    // A clock whose every look is a minute on: the wait is over before the first look.
    auto now = std::make_shared<int64_t>(0);
    ZulDriverClock clock;
    clock.nowMs = [now] { return *now += 60000; };
    clock.sleepMs = [](int32_t) {};
    for (const bool atOnce : {false, true}) {
        ScriptedLink link({ok("a\n")}, std::make_shared<int64_t>(0));
        ZulAnswerWait wait = waitOf(0, 100, 1);
        wait.readAtOnce = atOnce;
        wait.readChunk = 1;
        const ZulAnswerRead read = ZulReadAnswer(link, clock, wait, lineState, {});
        EXPECT_EQ(read.end, atOnce ? ZulAnswerEnd::Whole : ZulAnswerEnd::TimedOut) << atOnce;
        EXPECT_EQ(link.chunks, atOnce ? std::vector<int>{1} : std::vector<int>{}) << atOnce;
    }
}

} // namespace
