// How a close is paid: what is due after the document discount, cash making up what is
// unpaid, a payment of 0 or less counting as none, all in whole hundredths.
#include "devices/fiscal/front/ZulPaymentSplit.h"

#include "core/ZulError.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ZulPaymentSplit, CashPaysWhatIsDueAndMakesUpWhatTheOthersLeaveUnpaid)
{
    struct Case
    {
        const char *name;
        double total, cash, card, other, percent, value;
        int64_t due, cashPaid, cardPaid, otherPaid, change;
    };
    const Case cases[] = {
        {"cash with change", 12.2, 20, 0, 0, 0, 0, 1220, 2000, 0, 0, 780},
        {"no payment", 12.2, 0, 0, 0, 0, 0, 1220, 1220, 0, 0, 0},
        {"card only", 12.2, 0, 12.2, 0, 0, 0, 1220, 0, 1220, 0, 0},
        {"card and cash short", 12.2, 2, 7.2, 0, 0, 0, 1220, 500, 720, 0, 0},
        {"other, card and cash short", 12.2, 1, 5, 5.2, 0, 0, 1220, 200, 500, 520, 0},
        {"card over with cash", 10, 20, 5, 0, 0, 0, 1000, 2000, 500, 0, 1500},
        {"card short without cash", 10, 0, 4, 0, 0, 0, 1000, 0, 400, 0, -600},
        {"card and other over", 10, 0, 6, 6, 0, 0, 1000, 0, 600, 600, 200},
        // A payment of -1 is none: it neither pays nor raises the cash.
        {"-1 cash", 12.2, -1, 0, 0, 0, 0, 1220, 1220, 0, 0, 0},
        {"-1 card", 12.2, 5, -1, 0, 0, 0, 1220, 1220, 0, 0, 0},
        {"-1 other", 12.2, 5, 0, -1, 0, 0, 1220, 1220, 0, 0, 0},
        {"-1 card, short card", 12.2, -1, 4, 0, 0, 0, 1220, 0, 400, 0, -820},
        {"-1 in each", 12.2, -1, -1, -1, 0, 0, 1220, 1220, 0, 0, 0},
        // The discount comes off first; a percentage's amount is rounded once, halves up.
        {"percent", 12.2, 0, 0, 0, 10, 0, 1098, 1098, 0, 0, 0},
        {"percent at the half", 12.25, 0, 0, 0, 10, 0, 1102, 1102, 0, 0, 0},
        {"percent, card and cash short", 12.25, 1, 5, 0, 10, 0, 1102, 602, 500, 0, 0},
        {"value", 12.2, 20, 0, 0, 0, 1.5, 1070, 2000, 0, 0, 930},
        {"value before a percent", 12.2, 0, 0, 0, 10, 1.5, 1070, 1070, 0, 0, 0},
        // Amounts at the half of a hundredth round away from zero.
        {"total at the half", 10.005, 0, 0, 0, 0, 0, 1001, 1001, 0, 0, 0},
        {"payments at the half", 10, 2.005, 8.125, 0, 0, 0, 1000, 201, 813, 0, 14},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TZulPaymentSplit split(c.total, c.cash, c.card, c.other, c.percent, c.value);
        EXPECT_EQ(split.Due(), c.due);
        EXPECT_EQ(split.Cash(), c.cashPaid);
        EXPECT_EQ(split.Card(), c.cardPaid);
        EXPECT_EQ(split.Other(), c.otherPaid);
        EXPECT_EQ(split.Paid(), c.cashPaid + c.cardPaid + c.otherPaid);
        EXPECT_EQ(split.Change(), c.change);
    }
}

TEST(ZulPaymentSplit, AnAmountNoReceiptCanCarryIsRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(TZulPaymentSplit(nan, 0, 0, 0, 0, 0), ZulError);
    EXPECT_THROW(TZulPaymentSplit(10, 1e13, 0, 0, 0, 0), ZulError);
    EXPECT_THROW(TZulPaymentSplit(10, 0, 0, 0, 0, nan), ZulError);
}

} // namespace
