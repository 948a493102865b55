// The settings the vendor library stand-ins are steered with: the key and value of a text, the
// integers of a value, a value that names a function, and the journal handed back.
#include "platform/ZulSimControl.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ZulSimControl, SplitsASettingAtItsFirstEqualsSign)
{
    struct Case
    {
        const char *text;
        const char *key;
        const char *value;
    };
    const Case cases[] = {
        {.text = "clock=26.12.13;10:20", .key = "clock", .value = "26.12.13;10:20"},
        {.text = "name=a=b", .key = "name", .value = "a=b"},
        {.text = "reset", .key = "reset", .value = ""},
        {.text = "journal=", .key = "journal", .value = ""},
        {.text = nullptr, .key = "", .value = ""},
    };
    for (const Case &c : cases) {
        const TZulSimSetting s = TZulSimSetting::Parse(c.text);
        EXPECT_EQ(s.key, c.key) << (c.text ? c.text : "(null)");
        EXPECT_EQ(s.value, c.value) << (c.text ? c.text : "(null)");
    }
}

TEST(ZulSimControl, ReadsIntegersUpToTheFirstThatIsNotThere)
{
    struct Case
    {
        const char *text;
        int read;
        std::vector<int32_t> values;  // the array after reading, which starts as {7, 7, 7}
    };
    const Case cases[] = {
        {.text = "2300,800,-1", .read = 3, .values = {2300, 800, -1}},
        {.text = " 5, +6", .read = 2, .values = {5, 6, 7}},
        {.text = "5,x,6", .read = 1, .values = {5, 7, 7}},
        {.text = "5 ,6", .read = 1, .values = {5, 7, 7}},
        {.text = "1,2,3,4", .read = 3, .values = {1, 2, 3}},
        {.text = "", .read = 0, .values = {7, 7, 7}},
        {.text = "99999999999", .read = 0, .values = {7, 7, 7}},
    };
    for (const Case &c : cases) {
        std::vector<int32_t> out = {7, 7, 7};
        EXPECT_EQ(ZulSimIntegers(c.text, out.data(), 3), c.read) << c.text;
        EXPECT_EQ(out, c.values) << c.text;
    }
}

TEST(ZulSimControl, NamesTheFunctionBeforeTheFirstComma)
{
    std::string name = "before";
    int32_t n[2] = {0, 1};
    EXPECT_EQ(ZulSimNamedIntegers("pReadClock", name, n, 2), -1);
    EXPECT_EQ(name, "before");
    EXPECT_EQ(ZulSimNamedIntegers("pReadClock,4", name, n, 2), 1);
    EXPECT_EQ(name, "pReadClock");
    EXPECT_EQ(n[0], 4);
    EXPECT_EQ(n[1], 1);
}

TEST(ZulSimControl, CopiesTheJournalCutToTheBufferAndTellsItsWholeLength)
{
    const std::string journal = "OpenPort 1\nClose\n";
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(ZulSimCopyJournal(journal, buffer, sizeof buffer), 17);
    EXPECT_STREQ(buffer, "OpenPor");
    EXPECT_EQ(ZulSimCopyJournal(journal, nullptr, 0), 17);
    EXPECT_EQ(ZulSimCopyJournal(journal, buffer, 0), 17);
    EXPECT_STREQ(buffer, "OpenPor");
}

} // namespace
