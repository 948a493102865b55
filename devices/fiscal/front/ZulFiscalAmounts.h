// The amounts, quantities and percentages a driver converts for its printer, checked before
// anything goes out: a value no receipt can carry (or no number at all) stops the operation
// with the driver's error instead of reaching the printer as a wrapped-around integer.
#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>

class TZulFiscalAmounts
{
public:
    TZulFiscalAmounts() = delete;

    // The largest magnitude a driver takes: far beyond any receipt, and small enough that
    // every conversion below stays inside a 64-bit integer.
    static constexpr double Limit = 1e12;

    // lValue itself when it is finite and within plus or minus Limit; otherwise raises
    // ZulError "Nieprawidłowa kwota: " and the value.
    static double Checked(double lValue);
    // Checked for each of lValues: raises for the first that is out of range. For a
    // document's amounts, checked before its first command goes out.
    static void CheckAll(std::initializer_list<double> lValues);
    // The same for a quantity: raises ZulError "Nieprawidłowa ilość: " and the value.
    static double CheckedQuantity(double lValue);
    // The checked value in whole ten-thousandths, halves away from zero (0.00005 gives 1).
    // Raises as Checked.
    static int64_t TenThousandths(double lValue);
    // The checked value in whole hundredths, halves away from zero (0.125 gives 13, -0.125
    // gives -13). Raises as Checked.
    static int64_t Hundredths(double lValue);
    // lPercent per cent of lHundredths, in whole hundredths, halves away from zero: the amount a
    // percentage discount or mark-up takes off or adds, rounded once (10 % of 0.15 is 0.02, and
    // 0.15 less it 0.13). lPercent counts to two places. Raises as Checked for a percentage out
    // of range, or when the product leaves a 64-bit integer.
    static int64_t PercentOf(int64_t lHundredths, double lPercent);
    // lAmount less lPercent per cent of it, to two places, the percentage's amount rounded once
    // as PercentOf rounds it (0.15 less 10 % is 0.13). Raises as PercentOf.
    static double LessPercent(double lAmount, double lPercent);
    // Raises ZulError, with lPlace in brackets after the reason, for an other payment of an
    // amount (not 0) named "@": that name stands for no other payment and no change line, so
    // the amount could be neither paid nor left out without the close disagreeing with itself.
    static void CheckOtherPayment(double lAmount, const QString &lName, const QString &lPlace);
};
