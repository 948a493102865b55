#include "devices/fiscal/front/ZulPaymentSplit.h"

#include "devices/fiscal/front/ZulFiscalAmounts.h"

#include <algorithm>

namespace {

// A payment in hundredths; one of 0 or less is none.
int64_t payment(double lAmount)
{
    return std::max<int64_t>(TZulFiscalAmounts::Hundredths(lAmount), 0);
}

} // namespace

TZulPaymentSplit::TZulPaymentSplit(double lTotal, double lCash, double lCard, double lOther, double lDiscountPercent,
                                   double lDiscountValue)
    : fTotal(TZulFiscalAmounts::Hundredths(lTotal)), fCash(payment(lCash)), fCard(payment(lCard)),
      fOther(payment(lOther))
{
    TZulFiscalAmounts::CheckAll({lDiscountPercent, lDiscountValue});
    fDue = fTotal;
    if (lDiscountValue > 0)
        fDue -= TZulFiscalAmounts::Hundredths(lDiscountValue);
    else if (lDiscountPercent > 0)
        fDue -= TZulFiscalAmounts::PercentOf(fTotal, lDiscountPercent);
    if (Paid() == 0)
        fCash = std::max<int64_t>(fDue, 0);
    else if (fCash > 0 && fDue > Paid())
        fCash = fDue - fCard - fOther;
}
