// The amounts no receipt can carry, offered to a driver through the front: each must stop
// its operation with the driver's text before the printer gets the line or the total.
#pragma once

#include "devices/fiscal/front/ZulFiscalPrinter.h"

#include <gtest/gtest.h>

#include <cmath>

struct OutOfRangeAmount
{
    const char *what;
    double price, lineDiscount, linePercent, documentDiscount;
    const char *error;

    // The document's end is refused; otherwise its sale line.
    bool refusedAtTheEnd() const { return documentDiscount > 0; }
};

inline const OutOfRangeAmount kOutOfRangeAmounts[] = {
    {"a price of 1e15", 1e15, 0, 0, 0, "Nieprawidłowa kwota: 1e+15"},
    {"a line discount of 1e15", 10, 1e15, 0, 0, "Nieprawidłowa kwota: 1e+15"},
    {"a line discount of 1e17 percent", 10, 0, 1e17, 0, "Nieprawidłowa kwota: 1e+17"},
    {"a price that is no number", std::nan(""), 0, 0, 0, "Nieprawidłowa kwota: nan"},
    {"a document discount of 1e15", 10, 0, 0, 1e15, "Nieprawidłowa kwota: 1e+15"},
};

// Sells one item of the open document at lCase's price and line discount and, for a
// document discount, ends the document with it. The result of the operation lCase aims at.
inline bool offer(TZulFiscalPrinter &lFront, const OutOfRangeAmount &lCase)
{
    const bool discounted = lCase.lineDiscount > 0 || lCase.linePercent > 0;
    const bool sold = lFront.TransactionLine(QStringLiteral("Chleb"), 1, lCase.price, lCase.price, QStringLiteral("A"),
                                             1, QString(), QString(), discounted ? 1 : 0, QString(), lCase.linePercent,
                                             lCase.lineDiscount, QString());
    if (!lCase.refusedAtTheEnd())
        return sold;
    EXPECT_TRUE(sold) << lFront.LastErrorStr().toStdString();
    return lFront.TransactionEnd(10, 0, 0, 0, QString(), true, QString(), 1, lCase.documentDiscount);
}
