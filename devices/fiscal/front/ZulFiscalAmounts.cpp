// The checked conversion of the amounts the drivers send.
#include "devices/fiscal/front/ZulFiscalAmounts.h"

#include "core/ZulError.h"
#include "core/ZulTranslate.h"

#include <cmath>

namespace {

double checked(double lValue, const QString &lWhat)
{
    if (!std::isfinite(lValue) || std::fabs(lValue) > TZulFiscalAmounts::Limit)
        throw ZulError(ZulTTL(lWhat) + QString::number(lValue));
    return lValue;
}

} // namespace

double TZulFiscalAmounts::Checked(double lValue)
{
    return checked(lValue, QStringLiteral("Nieprawidłowa kwota: "));
}

void TZulFiscalAmounts::CheckAll(std::initializer_list<double> lValues)
{
    for (const double value : lValues)
        static_cast<void>(Checked(value));
}

double TZulFiscalAmounts::CheckedQuantity(double lValue)
{
    return checked(lValue, QStringLiteral("Nieprawidłowa ilość: "));
}

int64_t TZulFiscalAmounts::TenThousandths(double lValue)
{
    return std::llround(Checked(lValue) * 10000.0);
}
