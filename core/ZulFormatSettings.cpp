#include "core/ZulFormatSettings.h"

#include <cmath>

namespace {
TZulFormatSettings &settingsInstance()
{
    static TZulFormatSettings settings;
    return settings;
}
} // namespace

const TZulFormatSettings &ZulFormatSettings()
{
    return settingsInstance();
}

void SetZulFormatSettings(const TZulFormatSettings &settings)
{
    settingsInstance() = settings;
}

std::optional<double> ReadProcessDecimal(const QString &lText)
{
    QString text = lText.trimmed();
    const QChar separator = ZulFormatSettings().DecimalSeparator;
    if (separator != QLatin1Char('.')) {
        if (text.contains(QLatin1Char('.')))
            return std::nullopt;
        text.replace(separator, QLatin1Char('.'));
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
