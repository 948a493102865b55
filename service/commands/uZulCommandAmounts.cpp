#include "service/commands/uZulCommandAmounts.h"

#include "service/commands/uZulCommandCall.h"

#include "core/ZulError.h"
#include "core/ZulUtils.h"

namespace {

// lText rounded to lPlaces: 0 when empty; raises ZulError with "Nieprawidłowa liczba", the
// text and lWhere when it is no number.
double amountOf(const QString &lText, int32_t lPlaces, const QString &lWhere)
{
    double value = 0;
    if (lText.trimmed().isEmpty() || TZulUtils::TryS2D(lText, lPlaces, value))
        return value;
    throw ZulError(QStringLiteral("Nieprawidłowa liczba \"%1\" %2").arg(lText, lWhere));
}

} // namespace

double ZulAmountArgument(const TZulCommandLine &lLine, qsizetype lIndex, int32_t lPlaces, double lMissing)
{
    if (lIndex >= lLine.Arguments.size())
        return lMissing;
    return amountOf(lLine.Arguments.at(lIndex), lPlaces,
                    QStringLiteral("w argumencie %1 polecenia %2").arg(lIndex + 1).arg(lLine.Name));
}

double ZulAmountArgumentText(const TZulCommandLine &lLine, int32_t lPlaces)
{
    return amountOf(lLine.ArgumentText, lPlaces, QStringLiteral("w argumencie polecenia ") + lLine.Name);
}

std::optional<double> ZulAmountTextOrRefusal(TZulCommandCall &lCall, int32_t lPlaces)
{
    try {
        return ZulAmountArgumentText(lCall.Line, lPlaces);
    } catch (const std::exception &e) {
        lCall.ErrorText(ZulErrorText(e));
        return std::nullopt;
    }
}

double ZulNamedAmount(const TZulCommandLine &lLine, const QString &lName, int32_t lPlaces, double lAbsent)
{
    if (!lLine.HasNamed(lName))
        return lAbsent;
    return amountOf(lLine.Named(lName), lPlaces,
                    QStringLiteral("w wartości %1 polecenia %2").arg(lName, lLine.Name));
}
