// The receipts whose close every driver's tests send, so that the amounts each printer is
// given can be read side by side: every driver pays them the same, in whole hundredths.
#pragma once

#include <cstdint>

struct CloseReceipt
{
    const char *name;
    double total, cash, card, other, percent, value;
};

// The other payment is named "Talon" throughout. The last two carry a document discount, which
// the Elzab and Farex printers refuse.
inline constexpr CloseReceipt CloseReceipts[] = {
    {"cash with change", 12.2, 20, 0, 0, 0, 0},              // cash 20.00, change 7.80
    {"no payment", 12.2, 0, 0, 0, 0, 0},                     // cash 12.20
    {"card only", 12.2, 0, 12.2, 0, 0, 0},                   // card 12.20
    {"card and cash short", 12.2, 2, 7.2, 0, 0, 0},          // card 7.20, cash 5.00
    {"other, card and cash short", 12.2, 1, 5, 5.2, 0, 0},   // card 5.00, cash 2.00, other 5.20
    {"-1 cash", 12.2, -1, 0, 0, 0, 0},                       // cash 12.20
    {"-1 card beside cash", 12.2, 5, -1, 0, 0, 0},           // cash 12.20
    {"-1 other beside cash", 12.2, 5, 0, -1, 0, 0},          // cash 12.20
    {"total at the half", 10.005, 0, 0, 0, 0, 0},            // cash 10.01
    {"percent at the half", 12.25, 0, 0, 0, 10, 0},          // due 11.02 (1.225 off gives 1.23)
    {"value, card and cash short", 12.2, 1, 5, 0, 0, 1.2},   // due 11.00: card 5.00, cash 6.00
};

inline constexpr int CloseReceiptsWithoutDiscount = 9;

// The front's discount arguments for lReceipt: kind 0 with a percentage, else kind 1 with an amount.
inline int32_t closeDiscountKind(const CloseReceipt &lReceipt)
{
    return lReceipt.percent > 0 ? 0 : 1;
}

inline double closeDiscount(const CloseReceipt &lReceipt)
{
    return lReceipt.percent > 0 ? lReceipt.percent : lReceipt.value;
}
