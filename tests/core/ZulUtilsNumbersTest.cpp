#include "core/ZulFormatSettings.h"
#include "core/ZulUtils.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <thread>
#include <vector>

// Failure messages show the text, not its UTF-16 units.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs a test with other process-wide currency decimals and puts the defaults back.
class CurrencyDecimalsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TZulFormatSettings settings = ZulFormatSettings();
        settings.CurrencyDecimals = 3;
        settings.DecimalSeparator = QLatin1Char(',');
        SetZulFormatSettings(settings);
    }
    void TearDown() override { SetZulFormatSettings(TZulFormatSettings()); }
};

TEST(ZulAmountText, CorrectD2SRoundsHalfUpOnTheDecimalTextAPersonWrites)
{
    struct Case { double value; int32_t precision; const char *expected; };
    const Case cases[] = {
        {1.005, 2, "1.01"},        // binary 1.00499999999999989...
        {2.675, 2, "2.68"},        // binary 2.67499999999999982...
        {1.0049, 2, "1.00"},
        {0.125, 2, "0.13"},
        {1234567.5, 2, "1234567.50"},
        {0, 2, "0.00"},
        {9.995, 2, "10.00"},       // the carry runs into a new digit
        {999.995, 2, "1000.00"},
        {1.0005, 3, "1.001"},
        {1.23456, 4, "1.2346"},
        {1.005, 0, "1.01"},        // 0 means two places
        {2.5, -100, "3"},          // -100 means no places
        {0.5, -100, "1"},
        {1.005, -5, "1.01"},       // other negatives: the currency decimals
        {12, 1, "12.0"},
        {-1.005, 2, "-1.00"},      // a negative value is never nudged
        {-2.675, 2, "-2.67"},
        {-0.125, 2, "-0.13"},      // an exact half rounds away from zero
        {-2.5, -100, "-3"},
        {-9.995, 2, "-9.99"},
        {-1234.5, 2, "-1234.50"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::CorrectD2S(c.value, c.precision), QString::fromLatin1(c.expected))
            << c.value << " with " << c.precision;
}

TEST(ZulAmountText, CorrectD2SWritesZeroWithoutMinus)
{
    struct Case { double value; int32_t precision; const char *expected; };
    const Case cases[] = {
        {-0.004, 2, "0.00"},
        {-0.0, 2, "0.00"},
        {-0.4, -100, "0"},
        {-1e-300, 4, "0.0000"},
        {5e-324, 2, "0.00"},
        {-0.00004, 4, "0.0000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::CorrectD2S(c.value, c.precision), QString::fromLatin1(c.expected)) << c.value;
}

TEST(ZulAmountText, CorrectD2SGivesDefinedTextForNaNInfinitiesAndHugeValues)
{
    EXPECT_EQ(TZulUtils::CorrectD2S(kNaN, 2), QStringLiteral("0.00"));
    EXPECT_EQ(TZulUtils::CorrectD2S(kNaN, 4), QStringLiteral("0.0000"));
    EXPECT_EQ(TZulUtils::CorrectD2S(kInf, 2), QStringLiteral("0.00"));
    EXPECT_EQ(TZulUtils::CorrectD2S(-kInf, -100), QStringLiteral("0"));

    // Too large for the nudge's arithmetic, still written in full.
    EXPECT_EQ(TZulUtils::CorrectD2S(1e17, 2), QStringLiteral("100000000000000000.00"));
    EXPECT_EQ(TZulUtils::CorrectD2S(-123456789012345678.0, 2), QStringLiteral("-123456789012345680.00"));
    EXPECT_EQ(TZulUtils::CorrectD2S(1e300, 2),
              QStringLiteral("100000000000000005") + QString(283, QLatin1Char('0')) + QStringLiteral(".00"));
    EXPECT_EQ(TZulUtils::CorrectD2S(-1e300, -100),
              QStringLiteral("-100000000000000005") + QString(283, QLatin1Char('0')));
    EXPECT_EQ(TZulUtils::CorrectD2S(DBL_MAX, 2),
              QStringLiteral("179769313486231571") + QString(291, QLatin1Char('0')) + QStringLiteral(".00"));
}

TEST(ZulAmountText, CorrectD2SCapsPlacesAtEighteen)
{
    EXPECT_EQ(TZulUtils::CorrectD2S(1.5, 1000), QStringLiteral("1.500000000000000000"));
    EXPECT_EQ(TZulUtils::CorrectD2S(0.1, 2147483647), QStringLiteral("0.100000000000000006"));
    EXPECT_EQ(TZulUtils::CorrectD2S(-7, -2147483647 - 1), QStringLiteral("-7.00"));
}

TEST(ZulAmountText, EveryCentAmountIsWrittenAndReadBackExactly)
{
    for (long long cents = -200000; cents <= 200000; ++cents) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%s%lld.%02lld", cents < 0 ? "-" : "", std::llabs(cents) / 100,
                      std::llabs(cents) % 100);
        const double value = static_cast<double>(cents) / 100;
        ASSERT_EQ(TZulUtils::CorrectD2S(value, 2), QString::fromLatin1(expected));
        ASSERT_EQ(TZulUtils::CorrectS2D(QString::fromLatin1(expected), 2), value) << expected;
    }
}

TEST(ZulAmountText, RoundCorrectNudgesOnlyValuesAtOrAboveTheHalf)
{
    struct Case { double value; int32_t precision; double expected; };
    const Case cases[] = {
        {1.005, 2, 1.006},
        {1.0049, 2, 1.0049},
        {-1.005, 2, -1.005},
        {2.5, -100, 2.6},
        {1.25, 1, 1.26},
        {1.005, 0, 1.006},     // 0 here means the currency decimals (two)
        {1e300, 2, 1e300},     // no fraction left at the places
        {DBL_MAX, 2, DBL_MAX},
        {kNaN, 2, 0},
        {kInf, 2, 0},
        {1.5, 2147483647, 1.5},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(TZulUtils::RoundCorrect(c.value, c.precision), c.expected) << c.value;
}

TEST(ZulAmountText, CorrectS2DReadsForgivingAmountTexts)
{
    struct Case { const char *text; int32_t precision; double expected; };
    const Case cases[] = {
        {"12,345 zł", 2, 12.35},
        {"1 234,50", 2, 1234.5},
        {"1\u00a0234,50", 2, 1234.5},     // no-break space between groups
        {"  -7,125 PLN\t", 2, -7.13},
        {"12,50 zł", -100, 13},
        {"+3,5", 0, 3.5},
        {" 1e3 ", 2, 1000},
        {"2.5E-1", 1, 0.3},
        {"1e", 2, 1},                     // the trailing letter is cut off
        {"5.", 2, 5},
        {".5", 2, 0.5},
        {"-0,001", 2, 0},
        {"1.234,56", 2, 0},               // a second point
        {"null", 2, 0},
        {"", 2, 0},
        {"abc", 2, 0},
        {"-", 2, 0},
        {".", 2, 0},
        {"12-5", 2, 0},
        {"0x10", 2, 0},
        {"1e999", 2, 0},                  // beyond the double range
        {"inf", 2, 0},
        {"nan", 2, 0},
        {"1\t2", 2, 0},
        {"\u0661\u0662", 2, 0},           // digits of another script
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::CorrectS2D(QString::fromUtf8(c.text), c.precision), c.expected) << c.text;
}

// Where a wrong reading would print a wrong amount, only a whole number is an amount.
TEST(ZulAmountText, TryS2DTakesOnlyAWholeNumber)
{
    struct Case { const char *text; int32_t precision; bool read; double expected; };
    const Case cases[] = {
        {"4.50", 2, true, 4.5},
        {"4,505", 2, true, 4.51},
        {" -7,125\t", 2, true, -7.13},
        {"+3", 0, true, 3},
        {"5.", 2, true, 5},
        {".5", 2, true, 0.5},
        {"2.123456", 5, true, 2.12346},
        {"-0", 2, true, 0},
        {"4.5x", 2, false, 0},
        {"1e3", 2, false, 0},
        {"2x", 5, false, 0},
        // Digit groups of three with one blank between them, and one currency word after.
        {"1 234,50", 2, true, 1234.5},
        {"1 000", 2, true, 1000},
        {"-12 345 678.125", 2, true, -12345678.13},
        {"1\u00a0234,5", 2, true, 1234.5},
        {"1\u202f234", 2, true, 1234},
        {"12,345 zł", 2, true, 12.35},
        {"12,50 zł", 2, true, 12.5},
        {"0,00 zł", 2, true, 0},
        {"5zł", 2, true, 5},
        {"10 PLN", 2, true, 10},
        {"1 234,50 ZŁ", 2, true, 1234.5},
        {"7 pln\u00a0", 2, true, 7},
        {"1.234,56", 2, false, 0},
        {"1 23", 2, false, 0},
        {"1234 567", 2, false, 0},
        {"12 34,5", 2, false, 0},
        {"1  234", 2, false, 0},
        {"1 234,5 6", 2, false, 0},
        {"- 5", 2, false, 0},
        {"1 ,5", 2, false, 0},
        {"5 zł zł", 2, false, 0},
        {"5 EUR", 2, false, 0},
        {"zł", 2, false, 0},
        {"5 złotych", 2, false, 0},
        {"--5", 2, false, 0},
        {"5-", 2, false, 0},
        {"0x10", 2, false, 0},
        {"abc", 2, false, 0},
        {"null", 2, false, 0},
        {"", 2, false, 0},
        {"  ", 2, false, 0},
        {".", 2, false, 0},
        {",", 2, false, 0},
        {"-", 2, false, 0},
        {"inf", 2, false, 0},
        {"\u0661\u0662", 2, false, 0},  // digits of another script
    };
    for (const Case &c : cases) {
        double value = -1;
        EXPECT_EQ(TZulUtils::TryS2D(QString::fromUtf8(c.text), c.precision, value), c.read) << c.text;
        EXPECT_EQ(value, c.read ? c.expected : -1) << c.text;
    }
    double huge = -1;
    EXPECT_FALSE(TZulUtils::TryS2D(QString(400, QLatin1Char('9')), 2, huge));  // beyond the double range
}

TEST(ZulAmountText, CorrectS2SAndCorrectD2DRoundTheSameWay)
{
    EXPECT_EQ(TZulUtils::CorrectS2S(QStringLiteral("12,345 zł"), 2), QStringLiteral("12.35"));
    EXPECT_EQ(TZulUtils::CorrectS2S(QStringLiteral("abc"), 2), QStringLiteral("0.00"));
    EXPECT_EQ(TZulUtils::CorrectS2S(QStringLiteral("7"), -100), QStringLiteral("7"));

    struct Case { double value; int32_t precision; double expected; };
    const Case cases[] = {
        {1.005, 2, 1.01},
        {-1.005, 2, -1.0},
        {2.5, -100, 3},
        {1.23456, 4, 1.2346},
        {kNaN, 2, 0},
        {-kInf, 2, 0},
        {1e300, 2, 1e300},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::CorrectD2D(c.value, c.precision), c.expected) << c.value;
}

TEST(ZulAmountText, CorrectDS2SReadsWithoutCuttingWordsAndFallsBackToTwoZeroPlaces)
{
    struct Case { const char *text; int32_t precision; const char *expected; };
    const Case cases[] = {
        {"letters", 4, "0.00"},
        {"12,50 zł", 2, "0.00"},          // trailing words are not cut here
        {"1.234,56", 3, "0.00"},
        {"", 4, "0.0000"},                // empty counts as 0
        {"null", 4, "0.0000"},
        {"1 234,5", 2, "1234.50"},
        {"1,500", 3, "1.500"},
        {"1.005", 0, "1.01"},             // 0: the currency decimals
        {"2.5", -100, "2.50"},            // -100 too
        {"-0,001", 2, "0.00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::CorrectDS2S(QString::fromUtf8(c.text), c.precision), QString::fromLatin1(c.expected))
            << c.text;

    EXPECT_EQ(TZulUtils::CorrectDDS2S(QStringLiteral("1,500"), 3), QStringLiteral("1.5"));
    EXPECT_EQ(TZulUtils::CorrectDDS2S(QStringLiteral("2"), 2), QStringLiteral("2"));
    EXPECT_EQ(TZulUtils::CorrectDDS2S(QStringLiteral("abc"), 4), QStringLiteral("0"));
}

TEST(ZulAmountText, CorrectIS2SWritesTheIntegerOrZero)
{
    struct Case { const char *text; const char *expected; };
    const Case cases[] = {
        {" 1 2 ", "12"},
        {"$1F", "31"},
        {"-2147483648", "-2147483648"},
        {"2147483648", "0"},
        {"12a", "0"},
        {"1.5", "0"},
        {"null", "0"},
        {"", "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::CorrectIS2S(QString::fromLatin1(c.text)), QString::fromLatin1(c.expected)) << c.text;
}

TEST(ZulAmountText, CleanIntDropsTrailingZerosOnlyAfterAPoint)
{
    struct Case { const char *text; const char *expected; };
    const Case cases[] = {
        {"", "0"},
        {"10", "10"},
        {"100", "100"},
        {"1.500", "1.5"},
        {"2.00", "2"},
        {"100.00", "100"},
        {"0.000", "0"},
        {"1,250", "1.25"},
        {"-3.10", "-3.1"},
        {"1.50 ", "1.5"},
        {".50", ".50"},                   // a point in front protects the zeros
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::CleanInt(QString::fromLatin1(c.text)), QString::fromLatin1(c.expected)) << c.text;

    EXPECT_EQ(TZulUtils::CleanDDInt(2), QStringLiteral("2"));
    EXPECT_EQ(TZulUtils::CleanDDInt(1.23456), QStringLiteral("1.2346"));
    EXPECT_EQ(TZulUtils::CleanDDInt(-0.00004), QStringLiteral("0"));
    EXPECT_EQ(TZulUtils::CleanDDInt(kNaN), QStringLiteral("0"));
}

TEST(ZulAmountText, CurrencyTextGroupsThousandsAndAddsNoOtherSpace)
{
    const QString none;
    EXPECT_EQ(TZulUtils::S2Currency(QStringLiteral("1234567.5"), 2, none, none), QStringLiteral("1 234 567,50"));
    EXPECT_EQ(TZulUtils::S2Currency(QStringLiteral("1234567.5"), 2, QStringLiteral(" zł"), QStringLiteral("PLN ")),
              QStringLiteral("PLN 1 234 567,50 zł"));
    EXPECT_EQ(TZulUtils::S2Currency(QStringLiteral("-1234,5"), 0, none, none), QStringLiteral("-1 234,50"));
    EXPECT_EQ(TZulUtils::S2Currency(QStringLiteral("999"), 2, none, none), QStringLiteral("999,00"));
    EXPECT_EQ(TZulUtils::S2Currency(QStringLiteral("1000"), -100, none, none), QStringLiteral("1 000,00"));
    EXPECT_EQ(TZulUtils::S2Currency(QStringLiteral("100000,125"), 3, none, none), QStringLiteral("100 000,125"));
    EXPECT_EQ(TZulUtils::S2Currency(QStringLiteral("abc"), 2, none, none), QStringLiteral("0,00"));

    EXPECT_EQ(TZulUtils::D2Currency(1234567.5, 2, none, none), QStringLiteral("1 234 567,50"));
    EXPECT_EQ(TZulUtils::D2Currency(1.005, 0, QStringLiteral(" zł"), none), QStringLiteral("1,01 zł"));
    EXPECT_EQ(TZulUtils::D2Currency(-1.005, 2, none, none), QStringLiteral("-1,00"));
    EXPECT_EQ(TZulUtils::D2Currency(-1234.125, 2, none, none), QStringLiteral("-1 234,13"));
    EXPECT_EQ(TZulUtils::D2Currency(-0.001, 2, none, none), QStringLiteral("0,00"));
    EXPECT_EQ(TZulUtils::D2Currency(kNaN, 2, none, none), QStringLiteral("0,00"));
}

TEST_F(CurrencyDecimalsTest, CurrencyDecimalsApplyWhereThePrecisionAsksForThem)
{
    EXPECT_EQ(TZulUtils::CorrectD2S(1.5, 0), QStringLiteral("1.50"));
    EXPECT_EQ(TZulUtils::CorrectD2S(1.5, -1), QStringLiteral("1.500"));
    EXPECT_EQ(TZulUtils::CorrectD2S(1.5, -100), QStringLiteral("2"));
    EXPECT_EQ(TZulUtils::CorrectDS2S(QStringLiteral("1.5"), 0), QStringLiteral("1.500"));
    EXPECT_EQ(TZulUtils::CorrectDS2S(QStringLiteral("1.5"), -100), QStringLiteral("1.500"));
    EXPECT_EQ(TZulUtils::CorrectDS2S(QStringLiteral("x"), 0), QStringLiteral("0.00"));
    EXPECT_EQ(TZulUtils::D2Currency(1234.5, 0, QString(), QString()), QStringLiteral("1 234,500"));
    EXPECT_DOUBLE_EQ(TZulUtils::RoundCorrect(1.0005, 0), 1.0006);
    // The process decimal separator never leaks into plain amount text.
    EXPECT_EQ(TZulUtils::CorrectS2D(QStringLiteral("2.25"), 1), 2.3);
}

TEST(ZulAmountText, ConcurrentCallersSeeOnlyTheirOwnPlaces)
{
    struct Case { int32_t precision; const char *expected; };
    const Case cases[] = {{1, "1234.6"}, {2, "1234.57"}, {3, "1234.568"}, {-100, "1235"}};
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            const Case &c = cases[t % 4];
            for (int i = 0; i < 2000; ++i) {
                if (TZulUtils::CorrectD2S(1234.5675, c.precision) != QLatin1String(c.expected))
                    ++failures[t];
                if (TZulUtils::CorrectS2S(QStringLiteral("1 234,5675 zł"), c.precision) != QLatin1String(c.expected))
                    ++failures[t];
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST(ZulAmountText, TestDDValueComparesToFourPlaces)
{
    struct Case { double a; double b; const char *op; bool expected; };
    const Case cases[] = {
        {0.30000001, 0.3, "=", true},
        {0.30000001, 0.3, "<>", false},
        {0.3001, 0.3, ">", true},
        {0.3001, 0.3, ">=", true},
        {0.3, 0.3001, "<", true},
        {0.3, 0.3001, "<=", true},
        {0.3, 0.3001, ">=", false},
        {-1.00004, -1, "=", true},
        {1, 2, "==", false},
        {1, 1, "", false},
        {1, 1, "=>", false},
        {1e300, 1e300, "=", true},
        {1e300, -1e300, ">", true},
        {kNaN, kNaN, "<>", false},
        {kNaN, 1, "<", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::TestDDValue(c.a, c.b, QString::fromLatin1(c.op)), c.expected)
            << c.a << " " << c.op << " " << c.b;
}

TEST(ZulAmountText, StrFormatLaysOutCurrencyAndPolishAccountNumbers)
{
    EXPECT_EQ(TZulUtils::StrFormat(QStringLiteral("1234.5"), QStringLiteral("CURRENCY")), QStringLiteral("1 234,50"));
    EXPECT_EQ(TZulUtils::StrFormat(QStringLiteral("61109010140000071219812874"), QStringLiteral("Iban")),
              QStringLiteral("61 1090 1014 0000 0712 1981 2874"));
    EXPECT_EQ(TZulUtils::StrFormat(QStringLiteral("6110901014000007121981287"), QStringLiteral("iban")),
              QStringLiteral("6110901014000007121981287"));
    EXPECT_EQ(TZulUtils::StrFormat(QStringLiteral("1234.5"), QStringLiteral("other")), QStringLiteral("1234.5"));
}

TEST(ZulNumberText, S2IReadsDecimalAndHexIntegersOrGivesTheDefault)
{
    struct Case { const char *text; int32_t def; int32_t expected; };
    const Case cases[] = {
        {" 12 szt", 0, 12},
        {"12a", 7, 7},
        {"$1F", 0, 31},
        {"0x1f", 0, 31},
        {"X1F", 0, 31},
        {"-$1F", 0, -31},
        {"$FFFFFFFF", 0, -1},
        {"$100000000", 5, 5},
        {"+42", 0, 42},
        {"-2147483648", 0, -2147483647 - 1},
        {"2147483648", 5, 5},
        {"99999999999999999999", 5, 5},
        {"", 3, 3},
        {"-", 3, 3},
        {"$", 3, 3},
        {"1.5", 3, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::S2I(QString::fromLatin1(c.text), c.def), c.expected) << c.text;
    EXPECT_EQ(S2I(QStringLiteral("x")), 0);
    EXPECT_EQ(I2S(-9223372036854775807LL - 1), QStringLiteral("-9223372036854775808"));
}

TEST(ZulNumberText, S2BAcceptsOnlyTheYesWords)
{
    struct Case { const char *text; bool expected; };
    const Case cases[] = {
        {" Tak ", true}, {"1", true}, {"TRUE", true}, {"yes", true}, {"enable", true}, {"Enabled", true},
        {"on", false}, {"0", false}, {"", false}, {"tak!", false}, {"t", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TZulUtils::S2B(QString::fromLatin1(c.text)), c.expected) << c.text;
        EXPECT_EQ(S2B(QString::fromLatin1(c.text)), c.expected) << c.text;
    }
    EXPECT_EQ(TZulUtils::BoolToStr(true), QStringLiteral("1"));
    EXPECT_EQ(TZulUtils::BoolToStr(false), QStringLiteral("0"));
}

TEST(ZulNumberText, FillPutsTheFillInFrontUntilTheWidthIsReached)
{
    EXPECT_EQ(TZulUtils::IntToStrFill(7, 3, QStringLiteral("0")), QStringLiteral("007"));
    EXPECT_EQ(TZulUtils::IntToStrFill(7, 3, QString()), QStringLiteral("7"));
    EXPECT_EQ(TZulUtils::IntToStrFill(-5, 3, QStringLiteral("0")), QStringLiteral("0-5"));
    EXPECT_EQ(TZulUtils::IntToStrFill(123, 2, QStringLiteral("0")), QStringLiteral("123"));
    EXPECT_EQ(TZulUtils::IntToStrFill(7, 4, QStringLiteral("ab")), QStringLiteral("abab7"));
    EXPECT_EQ(TZulUtils::IntToStrFill(7, -4, QStringLiteral("0")), QStringLiteral("7"));
    EXPECT_EQ(TZulUtils::StrFill(QStringLiteral("ż"), 3, QStringLiteral("*")), QStringLiteral("**ż"));
    EXPECT_EQ(TZulUtils::StrFill(QString(), 2, QStringLiteral(" ")), QStringLiteral("  "));
}

TEST(ZulNumberText, SizeToStrPicksTheUnitAndTwoPlaces)
{
    struct Case { int64_t size; const char *expected; };
    const Case cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {-5000, "-5000 B"},
        {1024, "1.00 KB"},
        {1152, "1.13 KB"},                // 1.125 exactly: half away from zero
        {1536, "1.50 KB"},
        {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},
        {1073741824, "1.00 GB"},
        {5368709120LL, "5.00 GB"},
        {9223372036854775807LL, "8589934592.00 GB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::SizeToStr(c.size), QString::fromLatin1(c.expected)) << c.size;
}

TEST(ZulNumberText, SqlFragmentsTurnMissingKeysIntoNull)
{
    EXPECT_EQ(TZulUtils::IN2S(5), QStringLiteral(" = 5"));
    EXPECT_EQ(TZulUtils::IN2S(0), QStringLiteral(" is NULL"));
    EXPECT_EQ(TZulUtils::IN2S(-1), QStringLiteral(" is NULL"));
    EXPECT_EQ(TZulUtils::IN2S2(5, QStringLiteral("id")), QStringLiteral("id = 5"));
    EXPECT_EQ(TZulUtils::IN2S2(0, QStringLiteral("id")), QStringLiteral("(id is NULL OR id=0)"));
    EXPECT_EQ(TZulUtils::GIDREL(7), QStringLiteral("7"));
    EXPECT_EQ(TZulUtils::GIDREL(0), QStringLiteral("NULL"));
    EXPECT_EQ(TZulUtils::GIDRELS(QStringLiteral(" 12 ")), QStringLiteral("12"));
    EXPECT_EQ(TZulUtils::GIDRELS(QStringLiteral("abc")), QStringLiteral("NULL"));
    EXPECT_EQ(TZulUtils::GIDRELS(QStringLiteral("-3")), QStringLiteral("NULL"));
}

TEST(ZulNumberText, RandomDrawsEveryValueOfItsCountAndNothingElse)
{
    std::set<int32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const int32_t value = TZulUtils::Random(10, 3);
        ASSERT_GE(value, 10);
        ASSERT_LE(value, 12);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(TZulUtils::Random(5, 0), 5);
    EXPECT_EQ(TZulUtils::Random(5, -7), 5);
    const int32_t top = TZulUtils::Random(2147483647, 2); // wraps, never undefined
    EXPECT_TRUE(top == 2147483647 || top == -2147483647 - 1);
}

TEST(ZulNumberText, RandCharsUsesTheWholeAlphabet)
{
    const QString text = TZulUtils::RandChars(400, QStringLiteral("abć"));
    ASSERT_EQ(text.size(), 400);
    for (const QChar c : text)
        ASSERT_TRUE(QStringLiteral("abć").contains(c));
    EXPECT_TRUE(text.contains(QStringLiteral("ć")));
    EXPECT_TRUE(text.contains(QLatin1Char('a')));
    EXPECT_EQ(TZulUtils::RandChars(3, QStringLiteral("z")), QStringLiteral("zzz"));
    EXPECT_EQ(TZulUtils::RandChars(5, QString()), QString());
    EXPECT_EQ(TZulUtils::RandChars(-1, QStringLiteral("ab")), QString());
}

TEST(ZulNumberText, MinKeepsTheFirstValueWhenTheTwoDoNotCompare)
{
    EXPECT_EQ(TZulUtils::MinD(2, 1), 1);
    EXPECT_EQ(TZulUtils::MinD(1, 2), 1);
    EXPECT_EQ(TZulUtils::MinD(1, kNaN), 1);
    EXPECT_TRUE(std::isnan(TZulUtils::MinD(kNaN, 1)));
    EXPECT_EQ(TZulUtils::MinS(2.5f, -1.5f), -1.5f);
    EXPECT_EQ(TZulUtils::MinS(1.0f, std::nanf("")), 1.0f);
    EXPECT_EQ(TZulUtils::MinL(-3, 4), -3);
    EXPECT_EQ(TZulUtils::MinL(4, -3), -3);
}

TEST(ZulNumberText, V2SWritesTheVariantsTextAndNothingForNull)
{
    struct Case { QVariant value; const char *expected; };
    const Case cases[] = {
        {QVariant(), ""},
        {QVariant::fromValue(nullptr), ""},
        {QVariant(QString()), ""},
        {QVariant(42), "42"},
        {QVariant(0.1 + 0.2), "0.3"},
        {QVariant(-1234.5), "-1234.5"},
        {QVariant(QStringLiteral("abc")), "abc"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(V2S(c.value), QString::fromLatin1(c.expected)) << c.expected;
}

TEST(ZulNumberText, ObjToVarHoldsTheObjectOrTheNumberOne)
{
    int object = 0;
    EXPECT_EQ(ObjToVar(&object).value<void *>(), static_cast<void *>(&object));
    const QVariant none = ObjToVar(nullptr);
    EXPECT_EQ(none.typeId(), QMetaType::Int);
    EXPECT_EQ(none.toInt(), 1);
}

} // namespace
