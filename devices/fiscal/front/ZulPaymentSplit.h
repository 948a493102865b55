// How a document's close is paid, in whole hundredths: what the buyer owes after the document
// discount, and the cash, card and other payments that pay it. Every driver sends these
// amounts as they are, so that one close pays the same on every printer.
//
//   const TZulPaymentSplit split(lTotal, lPayG, lPayC, lPayO, lDiscountProc, lDiscountValue);
//   if (split.Cash() > 0)
//       sendCash(split.Cash());
#pragma once

#include <cstdint>

class TZulPaymentSplit
{
public:
    // From the document's total, the cash, card and other payments, and its discount as a
    // percentage or an amount (an amount above 0 goes before a percentage). A payment of 0 or
    // less is no payment. With none, cash pays what is due; cash short of it is raised to make
    // up what card and other leave unpaid; card and other are never changed. Raises as
    // TZulFiscalAmounts for an amount no receipt can carry.
    TZulPaymentSplit(double lTotal, double lCash, double lCard, double lOther, double lDiscountPercent,
                     double lDiscountValue);

    int64_t Total() const { return fTotal; }  // the total before the discount
    int64_t Due() const { return fDue; }      // the total less the discount, its percentage rounded once
    int64_t Cash() const { return fCash; }    // 0 or more
    int64_t Card() const { return fCard; }    // 0 or more
    int64_t Other() const { return fOther; }  // 0 or more
    int64_t Paid() const { return fCash + fCard + fOther; }
    // Paid less Due: the change when 0 or more, the part unpaid when below 0 (payments without
    // cash that do not cover what is due).
    int64_t Change() const { return Paid() - fDue; }

    // lHundredths as an amount, for the drivers that send amounts as numbers.
    static double Amount(int64_t lHundredths) { return double(lHundredths) / 100; }

private:
    int64_t fTotal = 0;
    int64_t fDue = 0;
    int64_t fCash = 0;
    int64_t fCard = 0;
    int64_t fOther = 0;
};
