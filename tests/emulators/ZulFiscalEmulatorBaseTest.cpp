// The paper roll: padding, lines, columns and the templates of printouts, as they reach the
// emulator log.
#include "tests/emulators/ZulEmulatorTestHost.h"

namespace {

using zultest::EmulatorTest;

const QString kBlank = QStringLiteral("EMU:|                                        |");

TEST(ZulFiscalEmulatorFillS, PadsToTheLengthAndNeverCuts)
{
    struct Case
    {
        const char *text;
        int32_t length;
        int32_t alignment;
        const char *filler;
        const char *expected;
    };
    const Case cases[] = {
        {"abcde", 3, 0, " ", "abcde"}, // nothing is cut
        {"ab", 5, 2, "*", "**ab*"},    // centred: the odd surplus on the left
        {"7", 3, 1, "0", "007"},
        {"7", 3, 0, "0", "700"},
        {"ab", 5, 0, "xy", "abxyxy"},  // a longer filler is added whole
        {"", 2, 1, "-", "--"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulFiscalEmulatorBase::FillS(QString::fromUtf8(c.text), c.length, c.alignment, QString::fromUtf8(c.filler)),
                  QString::fromUtf8(c.expected))
            << c.text << " " << c.length << " " << c.alignment;
}

TEST_F(EmulatorTest, PrintsLinesBetweenBarsSplitAtLineFeeds)
{
    struct Case
    {
        const char *text;
        QStringList expected;
    };
    const Case cases[] = {
        {"@EMPTY@", {QStringLiteral("EMU:")}},
        {"", {kBlank}},
        {"\n", {kBlank}},
        {"a\nb", {QStringLiteral("EMU:|a                                       |"),
                  QStringLiteral("EMU:|b                                       |")}},
        {"a\n", {QStringLiteral("EMU:|a                                       |")}},
        {"a\n\nb", {QStringLiteral("EMU:|a                                       |"), kBlank,
                    QStringLiteral("EMU:|b                                       |")}},
        {"0123456789012345678901234567890123456789ABC",
         {QStringLiteral("EMU:|0123456789012345678901234567890123456789ABC|")}},
    };
    for (const Case &c : cases) {
        fEmulatorLog.Clear();
        emulator().printLine(QString::fromUtf8(c.text));
        emulator().CommandDone();
        EXPECT_EQ(fEmulatorLog.Lines(), c.expected) << c.text;
    }
}

TEST_F(EmulatorTest, LaysOutColumnsCentredTextAndSeparators)
{
    emulator().printThreeColumns(QStringLiteral("#000"), QStringLiteral("KIEROWNIK"), QStringLiteral("09:05"));
    emulator().printTwoColumns(QStringLiteral("  Kasjer: "), QStringLiteral("JAN "));
    emulator().printCentered(QStringLiteral(" ab "));
    emulator().printSeparator();
    emulator().printLeftRight(QStringLiteral("RESZTA"), QStringLiteral("1,00 PLN"));
    emulator().printCentered(QStringLiteral("ab\ncd"));
    emulator().CommandDone();

    EXPECT_EQ(fEmulatorLog.Lines(), (QStringList{
                                        "EMU:|         #000  KIEROWNIK           09:05|",
                                        "EMU:|Kasjer:                              JAN|",
                                        "EMU:|                   ab                   |",
                                        "EMU:|----------------------------------------|",
                                        "EMU:|RESZTA                          1,00 PLN|",
                                        // centred as a whole, then split
                                        "EMU:|                  ab                    |",
                                        "EMU:|cd                                      |",
                                    }));
}

TEST_F(EmulatorTest, FillsTemplateFieldsInOrderWithTheirAlignment)
{
    struct Case
    {
        const char *values;
        const char *layout;
        int32_t first;
        const char *expected;
    };
    const Case cases[] = {
        {"5\nABC", "NUMER KASY # <##########################", 0, "NUMER KASY 5 ABC                        "},
        {"12345", "Kasa: ###", 0, "Kasa: 12345"},         // a value is never cut
        {"1", "[###] [###]", 0, "[  1] [   ]"},           // a field without a value is blank
        {"x", "[<##>]", 0, "[   x]"},
        {"x", "[###]", 0, "[  x]"},
        {"x", "[##<]", 0, "[x  ]"},
        {"x", "[<###]", 0, "[x   ]"},
        {"a\nb\nc", "# #", 1, "b c"},
        {"a\nb", "", 0, "a\nb"},                          // no template: the values themselves
    };
    for (const Case &c : cases)
        EXPECT_EQ(emulator().fillTemplate(QString::fromUtf8(c.values), QString::fromUtf8(c.layout), c.first, false),
                  QString::fromUtf8(c.expected))
            << c.layout;
    EXPECT_TRUE(fEmulatorLog.Lines().isEmpty()) << "filled without printing";

    emulator().printTemplatePair(QStringLiteral("7\nJAN"), QStringLiteral("Kasa: ###"), QStringLiteral("Kasjer: #######"));
    emulator().CommandDone();
    EXPECT_EQ(fEmulatorLog.Lines(), QStringList{"EMU:|Kasa:   7                Kasjer:     JAN|"});
}

} // namespace
