// The checked conversion of the amounts the drivers send.
#include "devices/fiscal/front/ZulFiscalAmounts.h"

#include "core/ZulError.h"
#include "core/ZulTranslate.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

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

int64_t TZulFiscalAmounts::Hundredths(double lValue)
{
    // From ten-thousandths, so that a value held just below its half (0.125 as 0.12499...) still
    // rounds up.
    const int64_t tenThousandths = TenThousandths(lValue);
    const int64_t magnitude = (std::abs(tenThousandths) + 50) / 100;
    return tenThousandths < 0 ? -magnitude : magnitude;
}

int64_t TZulFiscalAmounts::PercentOf(int64_t lHundredths, double lPercent)
{
    // In hundredths of a per cent the product is exact: only the last step rounds.
    const int64_t percent = std::llround(Checked(lPercent) * 100);
    int64_t product = 0;
    if (__builtin_mul_overflow(lHundredths, percent, &product) || product == INT64_MIN)
        throw ZulError(ZulTTL(QStringLiteral("Nieprawidłowa kwota: ")) + QString::number(lHundredths));
    const int64_t magnitude = (std::abs(product) + 5000) / 10000;
    return product < 0 ? -magnitude : magnitude;
}

double TZulFiscalAmounts::LessPercent(double lAmount, double lPercent)
{
    const int64_t amount = Hundredths(lAmount);
    return double(amount - PercentOf(amount, lPercent)) / 100;
}

void TZulFiscalAmounts::CheckOtherPayment(double lAmount, const QString &lName, const QString &lPlace)
{
    if (lName == QLatin1String("@") && lAmount != 0)
        throw ZulError(QStringLiteral("Inna płatność %1 o nazwie \"@\", która oznacza brak innej płatności (%2)")
                           .arg(QString::number(lAmount, 'f', 2), lPlace));
}
