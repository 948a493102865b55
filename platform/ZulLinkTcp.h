// The TCP device link: a client connection to a device's address and port, made within a
// time-out, with Nagle's delay off so that short frames leave at once.
#pragma once

#include "platform/ZulLinkDescriptor.h"

#include <cstdint>
#include <functional>

class ZulLinkTcp : public ZulLinkDescriptor
{
public:
    ZulLinkTcp() = default;

    // Connects to host (an IPv4 or IPv6 address or a host name) at port, trying each address
    // the name gives while connectTimeoutMs lasts; an open link is closed first. Resolving a
    // name is not bounded by the time-out. False with lastError "host:port: message" when the
    // port is 0, the name does not resolve, the peer refuses, or the time-out passes first
    // ("Connection timed out"); nothing is left open then. whileWaiting (may be empty) runs
    // every kConnectStepMs while a connect is in progress: a caller on the main thread serves
    // its events there.
    [[nodiscard]] bool open(const QString &host, uint16_t port, int connectTimeoutMs,
                            const std::function<void()> &whileWaiting = {});
};
