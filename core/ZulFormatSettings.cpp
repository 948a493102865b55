#include "ZulFormatSettings.h"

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
