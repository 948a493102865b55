// The serial settings: copied, read from a section of the settings file, turned into line
// settings.
#include "devices/ZulCOMSettings.h"

#include "core/ZulIniFiles.h"

void TCOMSettings::Import(const TCOMSettings &lData)
{
    *this = lData;
}

void TCOMSettings::Read(const TIniFile &lINI, const QString &lSection)
{
    f_BaudRate = lINI.ReadInteger(lSection, QStringLiteral("BaudRate"), f_BaudRate);
    f_Parity = lINI.ReadInteger(lSection, QStringLiteral("Parity"), f_Parity);
    f_StopBits = lINI.ReadInteger(lSection, QStringLiteral("StopBits"), f_StopBits);
    f_ByteSize = lINI.ReadInteger(lSection, QStringLiteral("ByteSize"), f_ByteSize);
    f_RSMode = lINI.ReadInteger(lSection, QStringLiteral("RSMode"), f_RSMode);
    f_Stream = lINI.ReadInteger(lSection, QStringLiteral("Stream"), f_Stream);
}

ZulSerialSettings TCOMSettings::toSerialSettings() const
{
    return ZulSerialSettings::fromCodes(f_BaudRate, f_Parity, f_StopBits, f_ByteSize, f_RSMode, f_Stream);
}

QString TCOMSettings::SettingsLine(int lAttempt) const
{
    static const char *const ParityNames[] = {"None", "Odd", "Even", "Mark", "Space"};
    static const char *const StopBitsNames[] = {"One", "Two", "OneAndHalf"};
    static const char *const FlowNames[] = {"None", "XonXoff", "Hardware"};
    const ZulSerialSettings settings = toSerialSettings();
    return QStringLiteral("RSConf(%1):BaudRate=%2,Parity=%3,StopBits=%4,ByteSize=%5,RSMode=%6,Stream=%7")
        .arg(lAttempt)
        .arg(settings.baudRate)
        .arg(QLatin1String(ParityNames[static_cast<int>(settings.parity)]))
        .arg(QLatin1String(StopBitsNames[static_cast<int>(settings.stopBits)]))
        .arg(settings.byteSize)
        .arg(settings.rs485 ? QStringLiteral("Yes") : QStringLiteral("No"))
        .arg(QLatin1String(FlowNames[static_cast<int>(settings.flowControl)]));
}

void TCOMSettings::UseFallback(bool lHardwareFlow)
{
    ZulSerialSettings settings = toSerialSettings();
    if (lHardwareFlow)
        settings.flowControl = ZulSerialSettings::FlowControl::Hardware;
    f_BaudRate = settings.baudRate;
    f_Parity = static_cast<int32_t>(settings.parity);
    f_StopBits = static_cast<int32_t>(settings.stopBits) + 1;
    f_ByteSize = settings.byteSize;
    f_RSMode = 1;
    f_Stream = static_cast<int32_t>(settings.flowControl);
}
