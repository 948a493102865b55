// ZulLinkOpening: how a device driver opens its link, shared by the fiscal printers and the
// payment terminals: TCP in one logged attempt, the serial port in up to three with the serial
// fall-back between them.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class TCOMSettings;

// The driver's side of an opening: where its lines go, one attempt at the link the address
// names, why the last attempt failed, and the wait between serial attempts.
struct ZulLinkOpening
{
    std::function<void(const QString &)> log;
    std::function<bool()> attempt;
    std::function<QString()> error;
    std::function<void(int32_t)> pause;

    // Logs "LANConnection:IP=<ip>, Port=<port>" and makes one attempt; failing, logs
    // "LANConnection:Error[<error>]".
    [[nodiscard]] bool openTcp(const QString &lIP, uint16_t lPort) const;
    // Up to three attempts (after "RSConf:Import settings" when lSettings has a baud rate),
    // each announced by lLogAttempt; between them a pause of 500 ms and the serial fall-back,
    // with hardware flow control before the third. Logs lOpenedLine when open, "Error[<error>]"
    // after the last failure. The attempts read lSettings as the fall-back leaves them.
    [[nodiscard]] bool openSerial(TCOMSettings &lSettings, const std::function<void(int lAttempt)> &lLogAttempt,
                                  const QString &lOpenedLine) const;
};
