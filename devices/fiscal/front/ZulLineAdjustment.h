// A sale line's discount or mark-up: the one adjustment every driver sends for the line and
// every running sum counts, so that the printer's total and the document's agree.
//
//   const TZulLineAdjustment adjustment(item.Discount, item.DiscountValueProc, item.DiscountValue);
//   adjustment.CheckFits(item.Total, QStringLiteral("receipt 1, item 2"));  // raises before anything goes out
//   sum += adjustment.Applied(item.Total);
#pragma once

#include <QString>

#include <cstdint>

class TZulLineAdjustment
{
public:
    // The line kinds the drivers send.
    static constexpr int32_t None = 0;
    static constexpr int32_t Discount = 1;
    static constexpr int32_t MarkUp = 2;

    // From a line's kind, percentage and amount. A percentage or an amount of 0 or less is not
    // given; with neither given the line has none, whatever its kind. Kind 0 with one given is a
    // discount. A percentage goes before an amount: the amount is then dropped, as one line
    // carries one adjustment. Another kind with one given is kept as it is: no driver sends it,
    // it changes no sum, and the line does not fit.
    TZulLineAdjustment(int32_t lKind, double lPercent, double lValue);

    int32_t Kind() const { return fKind; }        // None, Discount, MarkUp, or a kind no driver sends
    double Percent() const { return fPercent; }  // above 0, or 0
    double Value() const { return fValue; }      // above 0 only without a percentage, or 0

    // What the adjustment adds to a line of lTotalHundredths, in whole hundredths: a discount
    // less than 0, a mark-up more, any other kind nothing. A percentage is taken of the line and
    // rounded once, halves away from zero (TZulFiscalAmounts::PercentOf). Raises as
    // TZulFiscalAmounts.
    int64_t ChangeOf(int64_t lTotalHundredths) const;
    // lTotal after the adjustment, to two places; lTotal itself without one. Raises as ChangeOf.
    double Applied(double lTotal) const;
    // For a printer that takes a line's unit price only: the price that carries the adjustment,
    // the line of lPrice times lQuantity (to two places) after it, over lQuantity, to two places
    // (2 at 5.00 less 1.00 gives 4.50; 3 at 1.00 with 10 % more gives 1.10). lPrice itself
    // without an adjustment or with a quantity of 0. Raises as ChangeOf.
    double UnitPrice(double lPrice, double lQuantity) const;
    // Whether a line of lTotal can carry the adjustment: a kind a driver sends, a percentage of
    // at most 100, and a discount of at most the line. Raises as ChangeOf, also for a
    // percentage no receipt can carry (TZulFiscalAmounts::Checked).
    bool Fits(double lTotal) const;
    // Raises ZulError when the line does not fit, with lPlace in brackets after the reason
    // ("Rabat 12.00 przekracza wartość pozycji 10.00 (receipt 1, item 1)"): a line never goes
    // below 0.
    void CheckFits(double lTotal, const QString &lPlace) const;

private:
    bool known() const { return fKind == None || fKind == Discount || fKind == MarkUp; }

    int32_t fKind = None;
    double fPercent = 0;
    double fValue = 0;
};
