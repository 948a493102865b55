#include "devices/fiscal/front/ZulLineAdjustment.h"

#include "core/ZulError.h"
#include "core/ZulUtils.h"
#include "devices/fiscal/front/ZulFiscalAmounts.h"

namespace {

constexpr double kMaxPercent = 100;

QString money(int64_t lHundredths)
{
    return TZulUtils::CorrectD2S(double(lHundredths) / 100, 0);
}

} // namespace

TZulLineAdjustment::TZulLineAdjustment(int32_t lKind, double lPercent, double lValue)
{
    fPercent = lPercent > 0 ? lPercent : 0;
    fValue = fPercent > 0 || lValue <= 0 ? 0 : lValue;
    if (fPercent > 0 || fValue > 0)
        fKind = lKind == None ? Discount : lKind;
}

int64_t TZulLineAdjustment::ChangeOf(int64_t lTotalHundredths) const
{
    if (fKind != Discount && fKind != MarkUp)
        return 0;
    const int64_t amount = fPercent > 0 ? TZulFiscalAmounts::PercentOf(lTotalHundredths, fPercent)
                                        : TZulFiscalAmounts::Hundredths(fValue);
    return fKind == MarkUp ? amount : -amount;
}

double TZulLineAdjustment::Applied(double lTotal) const
{
    if (fKind != Discount && fKind != MarkUp)
        return lTotal;
    const int64_t total = TZulFiscalAmounts::Hundredths(lTotal);
    return double(total + ChangeOf(total)) / 100;
}

double TZulLineAdjustment::UnitPrice(double lPrice, double lQuantity) const
{
    if ((fKind != Discount && fKind != MarkUp) || lQuantity == 0)
        return lPrice;
    return TZulUtils::CorrectD2D(Applied(TZulUtils::CorrectD2D(lPrice * lQuantity, 2)) / lQuantity, 2);
}

bool TZulLineAdjustment::Fits(double lTotal) const
{
    TZulFiscalAmounts::CheckAll({fPercent, fValue});
    const int64_t total = TZulFiscalAmounts::Hundredths(lTotal);
    return known() && fPercent <= kMaxPercent && (fKind != Discount || total + ChangeOf(total) >= 0);
}

void TZulLineAdjustment::CheckFits(double lTotal, const QString &lPlace) const
{
    if (Fits(lTotal))
        return;
    if (!known())
        throw ZulError(QStringLiteral("Nieznany rodzaj rabatu/narzutu %1 (%2)").arg(fKind).arg(lPlace));
    if (fPercent > kMaxPercent)
        throw ZulError(QStringLiteral("Procent rabatu/narzutu %1 jest poza zakresem od 0 do 100 (%2)")
                           .arg(TZulUtils::CorrectD2S(fPercent, 0), lPlace));
    const int64_t total = TZulFiscalAmounts::Hundredths(lTotal);
    throw ZulError(QStringLiteral("Rabat %1 przekracza wartość pozycji %2 (%3)")
                       .arg(money(-ChangeOf(total)), money(total), lPlace));
}
