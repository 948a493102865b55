// The opening of a driver's link: TCP in one attempt, the serial port in three.
#include "devices/ZulLinkOpening.h"

#include "devices/ZulCOMSettings.h"

namespace {

constexpr int SerialAttempts = 3;
constexpr int32_t SerialPauseMs = 500;

} // namespace

bool ZulLinkOpening::openTcp(const QString &lIP, uint16_t lPort) const
{
    log(QStringLiteral("LANConnection:IP=") + lIP + QStringLiteral(", Port=") + QString::number(lPort));
    if (attempt())
        return true;
    log(QStringLiteral("LANConnection:Error[") + error() + QLatin1Char(']'));
    return false;
}

bool ZulLinkOpening::openSerial(TCOMSettings &lSettings, const std::function<void(int)> &lLogAttempt,
                                const QString &lOpenedLine) const
{
    if (lSettings.f_BaudRate >= 1)
        log(QStringLiteral("RSConf:Import settings"));
    for (int number = 1;; ++number) {
        lLogAttempt(number);
        if (attempt()) {
            log(lOpenedLine);
            return true;
        }
        if (number == SerialAttempts) {
            log(QStringLiteral("Error[") + error() + QLatin1Char(']'));
            return false;
        }
        pause(SerialPauseMs);
        lSettings.UseFallback(number == 2);
    }
}
