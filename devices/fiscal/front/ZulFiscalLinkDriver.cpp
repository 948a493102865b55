#include "devices/fiscal/front/ZulFiscalLinkDriver.h"

namespace {

constexpr int SerialAttempts = 3;
constexpr int32_t SerialPauseMs = 500;

} // namespace

bool TZulFiscalLinkDriver::Connect(const QString &lCom, const QString &lIP, uint16_t lPort, bool lAutoDisconnect)
{
    if (!lAutoDisconnect && Connected())
        return true;
    (void)Disconnect();
    fCOM = lCom;
    fIP = lIP;
    fPort = lPort;
    ClearLastError();
    return openLink() && greetDevice();
}

bool TZulFiscalLinkDriver::FastConnected()
{
    return LinkOpen();
}

bool TZulFiscalLinkDriver::Disconnect()
{
    forgetDocument();
    CloseLinkWhenFree(fBusy);
    return true;
}

bool TZulFiscalLinkDriver::openLink()
{
    if (OwnerUsesBluetooth())
        return openBluetoothLink();
    if (fIP.isEmpty())
        return openSerialLink();
    LowLog(QStringLiteral("LANConnection:IP=") + fIP + QStringLiteral(", Port=") + QString::number(fPort));
    if (reopenLink())
        return true;
    LowLog(QStringLiteral("LANConnection:Error[") + fLastErrorStr + QLatin1Char(']'));
    return false;
}

bool TZulFiscalLinkDriver::reopenLink()
{
    return ConnectLink(fCOM, fIP, fPort);
}

bool TZulFiscalLinkDriver::openBluetoothLink()
{
    return reopenLink();
}

bool TZulFiscalLinkDriver::openSerialLink()
{
    if (fCOMSettings.f_BaudRate >= 1)
        LowLog(QStringLiteral("RSConf:Import settings"));
    for (int attempt = 1;; ++attempt) {
        logSerialAttempt(attempt);
        if (reopenLink()) {
            LowLog(serialOpenedLine());
            return true;
        }
        if (attempt == SerialAttempts) {
            LowLog(QStringLiteral("Error[") + fLastErrorStr + QLatin1Char(']'));
            return false;
        }
        ownerWait(SerialPauseMs);
        UseSerialFallback(attempt == 2);
    }
}

void TZulFiscalLinkDriver::logSerialAttempt(int lAttempt)
{
    LowLog(SerialSettingsLine(lAttempt));
}

QString TZulFiscalLinkDriver::serialOpenedLine() const
{
    return QStringLiteral("Connect:") + fCOM;
}

void TZulFiscalLinkDriver::forgetDocument() {}

void TZulFiscalLinkDriver::ownerWait(int32_t lMs) const
{
    if (fOwner)
        fOwner->Wait(lMs);
    else
        Sleep(lMs);
}
