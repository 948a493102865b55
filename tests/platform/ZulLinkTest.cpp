#include "platform/ZulLink.h"

#include "tests/platform/ZulLinkTestPrinters.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

// A link whose receives hand out a script of results, one per call, to show how the
// shared reads cut and keep bytes whatever pieces the system delivers them in.
class ScriptedLink : public ILink
{
public:
    explicit ScriptedLink(std::deque<ZulLinkRead> script) : fScript(std::move(script)) {}

    void close() override { fOpen = false; }
    bool isOpen() const override { return fOpen; }
    bool write(const QByteArray &, int) override { return true; }

    std::vector<int> receiveLimits;  // maxBytes of each receive call
    int discards = 0;

protected:
    ZulLinkRead receive(int maxBytes, int) override
    {
        receiveLimits.push_back(maxBytes);
        if (fScript.empty())
            return {ZulLinkStatus::TimedOut, {}};
        ZulLinkRead next = fScript.front();
        fScript.pop_front();
        return next;
    }
    void discardReceived() override { ++discards; }

private:
    std::deque<ZulLinkRead> fScript;
    bool fOpen = true;
};

ZulLinkRead ok(const char *bytes)
{
    return {ZulLinkStatus::Ok, QByteArray(bytes)};
}

TEST(ILink, ReadUntilJoinsPiecesUpToTheEndByteAndKeepsWhatFollowsForTheNextRead)
{
    ScriptedLink link({ok("\x02" "ab"), ok("c\x03\x02" "de"), ok("f\x03" "xy")});

    const ZulLinkRead first = link.readUntil('\x03', 1000, 100);
    EXPECT_EQ(first.status, ZulLinkStatus::Ok);
    EXPECT_EQ(first.bytes, QByteArray("\x02" "abc\x03"));

    const ZulLinkRead second = link.readUntil('\x03', 1000, 100);
    EXPECT_EQ(second.status, ZulLinkStatus::Ok);
    EXPECT_EQ(second.bytes, QByteArray("\x02" "def\x03"));

    const std::size_t receivesSoFar = link.receiveLimits.size();
    const ZulLinkRead rest = link.readSome(100, 1000);
    EXPECT_EQ(rest.status, ZulLinkStatus::Ok);
    EXPECT_EQ(rest.bytes, QByteArray("xy"));
    EXPECT_EQ(link.receiveLimits.size(), receivesSoFar) << "kept bytes are served without asking the system";
}

TEST(ILink, ReadUntilStopsAtItsLimitAndTheEndByteMayBeTheLastByteAllowed)
{
    struct Case
    {
        const char *arriving;
        int maxBytes;
        ZulLinkStatus status;
        QByteArray bytes;
        QByteArray left;  // what the next readSome gets
    };
    const Case cases[] = {
        {"abcdef\x03", 4, ZulLinkStatus::LimitReached, "abcd", "ef\x03"},
        {"abc\x03" "de", 4, ZulLinkStatus::Ok, "abc\x03", "de"},
        {"\x03" "abc", 1, ZulLinkStatus::Ok, "\x03", "abc"},
        {"abc", 0, ZulLinkStatus::LimitReached, "a", "bc"},  // a limit below 1 counts as 1
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arriving);
        ScriptedLink link({ok(c.arriving)});
        const ZulLinkRead read = link.readUntil('\x03', 1000, c.maxBytes);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.bytes, c.bytes);
        EXPECT_EQ(link.readSome(100, 0).bytes, c.left);
    }
}

TEST(ILink, ReadUntilHandsOverTheBytesCollectedWhenItEndsWithoutTheEndByte)
{
    for (const ZulLinkStatus ending : {ZulLinkStatus::TimedOut, ZulLinkStatus::Closed, ZulLinkStatus::Failed}) {
        ScriptedLink link({ok("\x02" "ab"), ok("cd"), {ending, {}}});
        const ZulLinkRead read = link.readUntil('\x03', 1000, 100);
        EXPECT_EQ(read.status, ending);
        EXPECT_EQ(read.bytes, QByteArray("\x02" "abcd"));
        EXPECT_EQ(link.readSome(100, 0).status, ZulLinkStatus::TimedOut) << "nothing is kept back";
    }
}

TEST(ILink, ReadSomeServesKeptBytesUpToItsLimit)
{
    ScriptedLink link({ok("\x03" "abcdef")});
    ASSERT_EQ(link.readUntil('\x03', 1000, 100).bytes, QByteArray("\x03"));

    EXPECT_EQ(link.readSome(4, 0).bytes, QByteArray("abcd"));
    EXPECT_EQ(link.readSome(4, 0).bytes, QByteArray("ef"));
}

TEST(ILink, FlushInputDropsKeptBytesAndWhatTheSystemHolds)
{
    ScriptedLink link({ok("\x03" "stale"), ok("fresh\x03")});
    ASSERT_EQ(link.readUntil('\x03', 1000, 100).bytes, QByteArray("\x03"));

    link.flushInput();

    EXPECT_EQ(link.discards, 1);
    EXPECT_EQ(link.readUntil('\x03', 1000, 100).bytes, QByteArray("fresh\x03"));
}

TEST(ILink, ReadsOnAClosedLinkAnswerClosedWithAReasonAndKeptBytesAreNotServed)
{
    ScriptedLink link({ok("\x03" "kept")});
    ASSERT_EQ(link.readUntil('\x03', 1000, 100).bytes, QByteArray("\x03"));
    link.close();

    const ZulLinkRead some = link.readSome(100, 0);
    const ZulLinkRead until = link.readUntil('\x03', 0, 100);

    EXPECT_EQ(some.status, ZulLinkStatus::Closed);
    EXPECT_TRUE(some.bytes.isEmpty());
    EXPECT_EQ(until.status, ZulLinkStatus::Closed);
    EXPECT_EQ(link.lastError(), QStringLiteral("The link is not open"));
}

TEST(ZulLinkDeadline, RoundsTheTimeLeftUpAndEndsAtZero)
{
    const ZulLinkDeadline later(60000);
    const ZulLinkDeadline now(0);
    const ZulLinkDeadline past(-5);

    EXPECT_GT(later.remainingMs(), 59000);
    EXPECT_LE(later.remainingMs(), 60000);
    EXPECT_EQ(now.remainingMs(), 0);
    EXPECT_EQ(past.remainingMs(), 0);
}

}  // namespace
