// Bluetooth RFCOMM link. The few kernel definitions it needs are declared here, so that
// building needs no Bluetooth development package.
#include "platform/ZulLinkBluetooth.h"

#include <QDir>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace {

constexpr int kRfcommProtocol = 3;  // BTPROTO_RFCOMM
constexpr int kMaxChannel = 30;

// The kernel's RFCOMM socket address (struct sockaddr_rc).
struct RfcommAddress
{
    sa_family_t family;
    uint8_t device[6];
    uint8_t channel;
};

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

}  // namespace

std::optional<ZulLinkBluetooth::Address> ZulLinkBluetooth::parseAddress(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char(':'));
    if (parts.size() != 6)
        return std::nullopt;
    Address bytes{};
    for (int i = 0; i < 6; ++i) {
        const QString &part = parts[i];
        if (part.size() != 2 || !isHexDigit(part[0]) || !isHexDigit(part[1]))
            return std::nullopt;
        bytes[static_cast<size_t>(5 - i)] = static_cast<uint8_t>(part.toUInt(nullptr, 16));
    }
    return bytes;
}

bool ZulLinkBluetooth::open(const QString &address, int channel, int connectTimeoutMs,
                            const std::function<void()> &whileWaiting)
{
    close();
    const std::optional<Address> device = parseAddress(address);
    if (!device) {
        setError(QStringLiteral("Invalid Bluetooth address: %1").arg(address));
        return false;
    }
    if (channel < 1 || channel > kMaxChannel) {
        setError(QStringLiteral("Invalid RFCOMM channel: %1").arg(channel));
        return false;
    }
    ZulFdGuard fd(::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, kRfcommProtocol));
    if (fd.get() == -1) {
        setError(errno, QStringLiteral("Bluetooth RFCOMM socket"));
        return false;
    }
    RfcommAddress target{};
    target.family = AF_BLUETOOTH;
    std::memcpy(target.device, device->data(), device->size());
    target.channel = static_cast<uint8_t>(channel);
    const int error = connectWithin(fd.get(), reinterpret_cast<const sockaddr *>(&target), sizeof target,
                                    connectTimeoutMs, whileWaiting);
    if (error != 0) {
        setError(error, QStringLiteral("%1 channel %2").arg(address).arg(channel));
        return false;
    }
    return adopt(fd.release(), Kind::Socket);
}

bool ZulLinkBluetooth::adapterPresent(const QString &lClassFolder)
{
    return !QDir(lClassFolder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}
