// A line's one discount or mark-up and the percentage amounts: what goes out, what it adds to
// the line, rounded once on the amount, and the lines that cannot carry it.
#include "devices/fiscal/front/ZulLineAdjustment.h"

#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalAmounts.h"

#include <gtest/gtest.h>

namespace {

TEST(ZulFiscalAmounts, APercentageIsRoundedOnceOnItsAmountHalvesAwayFromZero)
{
    struct Case
    {
        int64_t base;
        double percent;
        int64_t amount;
    };
    const Case cases[] = {
        {15, 10, 2},           // 0.015 gives 0.02
        {25, 10, 3},           // 0.025 gives 0.03
        {35, 10, 4},           // 0.035 gives 0.04
        {5, 10, 1},            // 0.005 gives 0.01
        {14, 10, 1},           // 0.014 gives 0.01
        {100005, 12.5, 12501}, // 125.00625 gives 125.01
        {1000, 33.33, 333},    // 3.333 gives 3.33
        {-15, 10, -2},         // a negative base: halves away from zero
        {0, 50, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulFiscalAmounts::PercentOf(c.base, c.percent), c.amount) << c.base << " " << c.percent;
    EXPECT_EQ(TZulFiscalAmounts::Hundredths(0.125), 13);
    EXPECT_EQ(TZulFiscalAmounts::Hundredths(-0.125), -13);
    EXPECT_EQ(TZulFiscalAmounts::Hundredths(1000.05), 100005);
    EXPECT_THROW(TZulFiscalAmounts::PercentOf(INT64_MAX / 2, 100), ZulError);
}

TEST(ZulLineAdjustment, CarriesOneAdjustmentAndChangesTheLineByIt)
{
    struct Case
    {
        const char *what;
        int32_t kind;
        double percent;
        double value;
        int32_t sentKind;
        double sentPercent;
        double sentValue;
        double applied; // to a line of 10.00
    };
    const Case cases[] = {
        {"a discount by amount", 1, 0, 1, 1, 0, 1, 9.00},
        {"a discount by percentage", 1, 10, 0, 1, 10, 0, 9.00},
        {"a mark-up by amount", 2, 0, 1, 2, 0, 1, 11.00},
        {"a mark-up by percentage", 2, 10, 0, 2, 10, 0, 11.00},
        {"kind 0 with an amount is a discount", 0, 0, 2.5, 1, 0, 2.5, 7.50},
        {"a percentage goes before an amount", 1, 10, 3, 1, 10, 0, 9.00},
        {"a mark-up's percentage goes before its amount", 2, 10, 3, 2, 10, 0, 11.00},
        {"neither given is none, whatever the kind", 2, 0, 0, 0, 0, 0, 10.00},
        {"a negative amount is not given", 1, 0, -1, 0, 0, 0, 10.00},
        {"a kind no driver sends changes nothing", 3, 0, 1, 3, 0, 1, 10.00},
        {"a whole discount", 1, 100, 0, 1, 100, 0, 0.00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TZulLineAdjustment adjustment(c.kind, c.percent, c.value);
        EXPECT_EQ(adjustment.Kind(), c.sentKind);
        EXPECT_EQ(adjustment.Percent(), c.sentPercent);
        EXPECT_EQ(adjustment.Value(), c.sentValue);
        EXPECT_EQ(adjustment.Applied(10.00), c.applied);
    }
    // A percentage of a line is rounded once, on its amount.
    EXPECT_EQ(TZulLineAdjustment(1, 10, 0).Applied(0.15), 0.13);
    EXPECT_EQ(TZulLineAdjustment(2, 10, 0).Applied(0.15), 0.17);
}

TEST(ZulLineAdjustment, RefusesALineThatCannotCarryItWithItsPlaceNamed)
{
    struct Case
    {
        int32_t kind;
        double percent;
        double value;
        const char *error; // null: it fits a line of 10.00
    };
    const Case cases[] = {
        {1, 0, 10, nullptr},
        {2, 0, 12, nullptr},
        {1, 0, 12, "Rabat 12.00 przekracza wartość pozycji 10.00 (receipt 1, item 2)"},
        {0, 0, 10.01, "Rabat 10.01 przekracza wartość pozycji 10.00 (receipt 1, item 2)"},
        {1, 100.5, 0, "Procent rabatu/narzutu 100.50 jest poza zakresem od 0 do 100 (receipt 1, item 2)"},
        {2, 150, 0, "Procent rabatu/narzutu 150.00 jest poza zakresem od 0 do 100 (receipt 1, item 2)"},
        {3, 0, 1, "Nieznany rodzaj rabatu/narzutu 3 (receipt 1, item 2)"},
        {3, 0, 0, nullptr}, // nothing to carry
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const TZulLineAdjustment adjustment(c.kind, c.percent, c.value);
        EXPECT_EQ(adjustment.Fits(10.00), c.error == nullptr);
        try {
            adjustment.CheckFits(10.00, QStringLiteral("receipt 1, item 2"));
            EXPECT_EQ(c.error, nullptr);
        } catch (const ZulError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error ? c.error : ""));
        }
    }
}

TEST(ZulFiscalAmounts, RefusesAnOtherPaymentNamedAtWithAnAmount)
{
    EXPECT_NO_THROW(TZulFiscalAmounts::CheckOtherPayment(0, QStringLiteral("@"), QStringLiteral("receipt 1")));
    EXPECT_NO_THROW(TZulFiscalAmounts::CheckOtherPayment(5.20, QStringLiteral("bon"), QStringLiteral("receipt 1")));
    try {
        TZulFiscalAmounts::CheckOtherPayment(5.20, QStringLiteral("@"), QStringLiteral("receipt 1"));
        ADD_FAILURE() << "not refused";
    } catch (const ZulError &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Inna płatność 5.20 o nazwie \"@\", która oznacza brak innej "
                                                 "płatności (receipt 1)"));
    }
}

} // namespace
