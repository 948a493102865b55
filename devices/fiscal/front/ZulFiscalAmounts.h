// The amounts, quantities and percentages a driver converts for its printer, checked before
// anything goes out: a value no receipt can carry (or no number at all) stops the operation
// with the driver's error instead of reaching the printer as a wrapped-around integer.
#pragma once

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
};
