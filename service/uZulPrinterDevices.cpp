// The numbered device sections.
#include "service/uZulPrinterDevices.h"

#include "core/ZulIniFiles.h"

QStringList ZulDeviceSections(const TIniFile &lINI, const QString &lPrefix)
{
    QStringList sections;
    for (int32_t number = 1; number <= 99; ++number) {
        const QString section = lPrefix + QString::number(number);
        if (!lINI.ReadString(section, QStringLiteral("Name"), QString()).isEmpty())
            sections << section;
    }
    return sections;
}
