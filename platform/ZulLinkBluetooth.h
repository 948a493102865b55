// The Bluetooth device link: an RFCOMM client socket to a paired device's channel, made
// within a time-out. Finding the device and its channel is the caller's work.
#pragma once

#include "platform/ZulLinkDescriptor.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class ZulLinkBluetooth : public ZulLinkDescriptor
{
public:
    // A device address as it travels in the socket address: least significant byte first.
    using Address = std::array<uint8_t, 6>;

    ZulLinkBluetooth() = default;

    // Connects to RFCOMM channel (1 to 30) of the device at address ("00:11:22:33:44:55"),
    // waiting at most connectTimeoutMs; an open link is closed first. False with lastError
    // set when the address or channel is invalid, the system has no Bluetooth sockets
    // ("Bluetooth RFCOMM socket: " and the system's message), the device cannot be reached,
    // or the time-out passes first; nothing is left open then. whileWaiting (may be empty)
    // runs every kConnectStepMs while the connect is in progress.
    [[nodiscard]] bool open(const QString &address, int channel, int connectTimeoutMs,
                            const std::function<void()> &whileWaiting = {});

    // The system lists a Bluetooth adapter: lClassFolder (the kernel's adapter list) holds
    // an entry. Asks nothing of the Bluetooth service, so a system without one stays quiet.
    static bool adapterPresent(const QString &lClassFolder = QStringLiteral("/sys/class/bluetooth"));

    // The address "XX:XX:XX:XX:XX:XX" (six pairs of hexadecimal digits, either case) in
    // socket order; nothing for any other text.
    static std::optional<Address> parseAddress(const QString &address);
};
