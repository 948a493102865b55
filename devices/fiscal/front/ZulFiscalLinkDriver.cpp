#include "devices/fiscal/front/ZulFiscalLinkDriver.h"

#include "core/ZulError.h"

namespace {

constexpr int BluetoothPauses = 3;
constexpr int32_t BluetoothPauseMs = 100;
constexpr int32_t ReconnectPauseMs = 500;
// The settings line of the second greeting's reopened serial port.
constexpr int SecondGreetingAttempt = 4;

const char BadGreetingText[] = "Urządzenie nie odpowiedziało prawidłowo!";
// Before what a device answered to its greeting, in a connect failure's cause.
const QString ReceivedText = QStringLiteral("odebrano: ");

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

bool TZulFiscalLinkDriver::Connected()
{
    if (!FastConnected())
        return false;
    if (answersCheck())
        return true;
    (void)Disconnect();
    return false;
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

ZulLinkOpening TZulFiscalLinkDriver::opening()
{
    return {[this](const QString &lLine) { LowLog(lLine); }, [this] { return reopenLink(); },
            [this] { return fLastErrorStr; }, [this](int32_t lMs) { ownerWait(lMs); }};
}

bool TZulFiscalLinkDriver::openLink()
{
    if (OwnerUsesBluetooth())
        return openBluetoothLink();
    if (fIP.isEmpty())
        return openSerialLink();
    return opening().openTcp(fIP, fPort);
}

bool TZulFiscalLinkDriver::reopenLink()
{
    return ConnectLink(fCOM, fIP, fPort);
}

TZulFiscalLinkDriver::BluetoothOpening TZulFiscalLinkDriver::bluetoothOpening() const
{
    return {};
}

bool TZulFiscalLinkDriver::openBluetoothLink()
{
    using Log = BluetoothOpening::Log;
    const BluetoothOpening how = bluetoothOpening();
    for (int attempt = 1;; ++attempt) {
        if (how.log == Log::EachAttempt)
            LowLog(QStringLiteral("Bluetooth: Connecting..."));
        if (reopenLink())
            return true;
        if (how.log == Log::EachAttempt)
            LowLog(QStringLiteral("Bluetooth: Fail! [") + fLastErrorStr + QLatin1Char(']'));
        if (attempt >= how.attempts) {
            if (how.log == Log::Failure)
                LowLog(QStringLiteral("Error[") + fLastErrorStr + QLatin1Char(']'));
            return false;
        }
        for (int pause = 0; pause < BluetoothPauses; ++pause) {
            Pump();
            Sleep(BluetoothPauseMs);
        }
    }
}

bool TZulFiscalLinkDriver::openSerialLink()
{
    return opening().openSerial(fCOMSettings, [this](int lAttempt) { logSerialAttempt(lAttempt); },
                                serialOpenedLine());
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

bool TZulFiscalLinkDriver::secondGreeting() const
{
    return fIP.isEmpty() || OwnerUsesBluetooth();
}

void TZulFiscalLinkDriver::logFailedGreeting() {}

bool TZulFiscalLinkDriver::identifiedBy(const std::function<bool()> &lIdentify)
{
    ForgetAnswer();
    return lIdentify();
}

QString TZulFiscalLinkDriver::withAnswer(const QString &lError) const
{
    if (LastAnswer().isEmpty())
        return lError;
    return lError.isEmpty() ? ReceivedText + LastAnswer() : lError + QStringLiteral(", ") + ReceivedText + LastAnswer();
}

bool TZulFiscalLinkDriver::identify(const std::function<bool()> &lIdentify)
{
    if (identifiedBy(lIdentify))
        return true;
    if (!secondGreeting()) {
        // A device that answers wrongly where it gets no second chance: its link is not kept.
        const QString cause = withAnswer(fLastErrorStr);
        (void)Disconnect();
        FailGreeting(LinkErrorCode, QString::fromUtf8(BadGreetingText), cause);
        return false;
    }
    const bool serial = Link() == Serial();
    logFailedGreeting();
    ownerWait(ReconnectPauseMs);
    (void)Disconnect();
    ownerWait(ReconnectPauseMs);
    if (serial) {
        UseSerialFallback(true);
        logSerialAttempt(SecondGreetingAttempt);
    }
    if (!reopenLink()) {
        LowLog(QStringLiteral("Error[") + fLastErrorStr + QLatin1Char(']'));
        return false;
    }
    ownerWait(ReconnectPauseMs);
    if (identifiedBy(lIdentify))
        return true;
    logFailedGreeting();
    const QString error = fLastErrorStr;
    const int32_t code = fLastErrorCode;
    (void)Disconnect();
    // The error raised says what failed; the cause shows what the device answered.
    fConnectCause = withAnswer(QString());
    if (code > 0)
        throw ZulError(error);
    return false;
}
