// TZulThermalTransport: one Thermal exchange over the driver's link (TCP, serial port or
// Bluetooth): stale input drained, the bytes sent and logged, the answer (a status byte or a
// reply frame) collected on the driver's clock and logged.
#pragma once

#include "devices/fiscal/front/ZulFiscalPrinterBase.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

class ILink;

// What one exchange gave: code 0 and the bytes that came (possibly none, or a cut frame), or
// the link failure (LinkErrorCode) with its text "###ERROR:<message>".
struct TZulThermalAnswer
{
    int32_t code = 0;
    QString text;
    QByteArray bytes;

    bool ok() const noexcept { return code == 0; }
};

class TZulThermalTransport
{
public:
    static constexpr int32_t LinkErrorCode = 998;
    static constexpr int DefaultPasses = 100;
    // The bytes one answer may take: a reply frame is a few hundred.
    static constexpr int MaxAnswerBytes = 64 * 1024;

    enum class Expect
    {
        Nothing, // the device does not answer
        Status,  // one status byte
        Frame,   // a reply frame, read up to its ESC "\"
    };

    explicit TZulThermalTransport(TZulFiscalPrinterBase &lDriver) : fDriver(lDriver) {}

    // Sends lBytes unchanged (on every link, Bluetooth included) and collects the answer
    // lExpect names. The answer may take lPasses x 50 ms on TCP, lPasses x (the serial delay,
    // 50 ms when 0, + 5 ms) on a serial port (then the "Waiting: Step=" line is logged),
    // lPasses x 250 ms over Bluetooth. An answer that grows past MaxAnswerBytes without its end
    // fails with LinkErrorCode and closes the link (the driver's CloseLink): a printer that
    // floods or sends garbage reads as one that went away. Never throws.
    TZulThermalAnswer exchange(const QByteArray &lBytes, Expect lExpect, int lPasses = DefaultPasses);
    // ENQ (lQuery ENQ) or DLE and its status byte, logged with its flags; none when no byte
    // came or the link failed (lFailure then says why).
    std::optional<uint8_t> status(char lQuery, TZulThermalAnswer *lFailure = nullptr);

private:
    using LinkKind = TZulFiscalPrinterBase::LinkKind;

    QByteArray collect(ILink &lLink, Expect lExpect, int lPasses, LinkKind lKind, TZulThermalAnswer &lAnswer);
    int64_t passMs(LinkKind lKind) const;

    TZulFiscalPrinterBase &fDriver;
};
