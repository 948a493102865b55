// The Thermal exchange: stale input drained, the bytes sent and logged, the answer read on the
// driver's clock and logged.
#include "devices/fiscal/thermal/ZulThermalTransport.h"

#include "platform/ZulLink.h"
#include "devices/ZulAnswerRead.h"
#include "devices/fiscal/thermal/ZulThermalFrame.h"

#include <algorithm>

namespace {

constexpr int ReadChunk = 4096;

constexpr int64_t TcpPassMs = 50;
constexpr int64_t BluetoothPassMs = 250;
constexpr int64_t SerialDefaultDelayMs = 50;
constexpr int64_t SerialPauseMs = 5;
// The answer length the serial log line names for a status byte and for a frame.
constexpr int StatusLength = 1;
constexpr int FrameLength = 999;

const char TooLongText[] = "Odpowiedź drukarki dłuższa niż %1 bajtów";

} // namespace

TZulThermalAnswer TZulThermalTransport::exchange(const QByteArray &lBytes, Expect lExpect, int lPasses)
{
    TZulThermalAnswer answer;
    ILink *link = fDriver.Link();
    if (!link || !link->isOpen()) {
        answer.code = LinkErrorCode;
        answer.text = QStringLiteral("###ERROR:") + TZulFiscalPrinterBase::NoLinkText();
        fDriver.LowLog(answer.text);
        return answer;
    }
    const LinkKind kind = fDriver.KindOf(link);
    // A late answer to an earlier exchange must not pass for the answer to this one.
    link->flushInput();
    fDriver.LowLog(QStringLiteral("<-") + TZulThermalFrame::Printable(lBytes));
    fDriver.SetPingStep(fDriver.PingInterval());
    fDriver.Pump();

    if (!link->write(lBytes, fDriver.WriteTimeoutMs(kind))) {
        answer.code = LinkErrorCode;
        answer.text = QStringLiteral("###ERROR:") + link->lastError();
        fDriver.LowLog(answer.text);
        return answer;
    }
    if (lExpect == Expect::Nothing)
        return answer;
    const int passes = std::max(lPasses, 1);
    answer.bytes = collect(*link, lExpect, passes, kind, answer);
    const bool whole = lExpect == Expect::Status ? !answer.bytes.isEmpty() : TZulThermalFrame::Complete(answer.bytes);
    if (answer.ok() && !whole && kind == LinkKind::Serial)
        fDriver.LowLog(QStringLiteral("Waiting: Step=%1, Delay=%2, Result=%3 [%4]")
                .arg(passes)
                .arg(fDriver.COMSettings().fDelay)
                .arg(TZulThermalFrame::Printable(answer.bytes))
                .arg(lExpect == Expect::Status ? StatusLength : FrameLength));
    if (!answer.bytes.isEmpty() && lExpect == Expect::Frame)
        fDriver.LogAnswer(TZulThermalFrame::Printable(answer.bytes));
    return answer;
}

std::optional<uint8_t> TZulThermalTransport::status(char lQuery, TZulThermalAnswer *lFailure)
{
    TZulThermalAnswer answer = exchange(QByteArray(1, lQuery), Expect::Status);
    if (answer.bytes.isEmpty()) {
        if (lFailure)
            *lFailure = std::move(answer);
        return std::nullopt;
    }
    const auto byte = static_cast<uint8_t>(answer.bytes.at(0));
    fDriver.LowLog(TZulThermalFrame::StatusLine(byte, lQuery == TZulThermalFrame::ENQ));
    return byte;
}

QByteArray TZulThermalTransport::collect(ILink &lLink, Expect lExpect, int lPasses, LinkKind lKind,
                                         TZulThermalAnswer &lAnswer)
{
    ZulAnswerWait wait;
    wait.tryMs = passMs(lKind);
    wait.tries = lPasses;
    wait.readChunk = lExpect == Expect::Status ? 1 : ReadChunk;
    wait.readAtOnce = true;
    wait.maxBytes = MaxAnswerBytes;
    const auto answerState = [lExpect](const QByteArray &, const QByteArray &lReceived) {
        const bool whole = lExpect == Expect::Status ? !lReceived.isEmpty() : TZulThermalFrame::Complete(lReceived);
        return whole ? ZulAnswerState::Whole : ZulAnswerState::More;
    };
    ZulAnswerRead read = ZulReadAnswer(lLink, fDriver.Clock(), wait, answerState, [this] { fDriver.Pump(); });
    if (read.end == ZulAnswerEnd::LinkLost) {
        lAnswer.code = LinkErrorCode;
        lAnswer.text = QStringLiteral("###ERROR:") + lLink.lastError();
        fDriver.LowLog(lAnswer.text);
    } else if (read.end == ZulAnswerEnd::TooLong) {
        lAnswer.code = LinkErrorCode;
        lAnswer.text = QStringLiteral("###ERROR:") + QString::fromUtf8(TooLongText).arg(MaxAnswerBytes);
        fDriver.LowLog(lAnswer.text);
        read.received.truncate(MaxAnswerBytes);
        // What the printer sends is no answer any more: its next status byte would be a byte
        // of the same flood. The link goes, so the printer reads as gone until it connects again.
        fDriver.CloseLink();
    }
    return read.received;
}

int64_t TZulThermalTransport::passMs(LinkKind lKind) const
{
    switch (lKind) {
    case LinkKind::Tcp:
        return TcpPassMs;
    case LinkKind::Bluetooth:
        return BluetoothPassMs;
    case LinkKind::Serial:
        break;
    }
    const int32_t delay = fDriver.COMSettings().fDelay;
    return (delay > 0 ? delay : SerialDefaultDelayMs) + SerialPauseMs;
}
