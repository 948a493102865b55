// The Posnet exchange: the stale input drained, the frame sent and logged, and the answer
// collected and judged on the driver's clock.
#include "devices/fiscal/posnet/ZulPosnetTransport.h"

#include <algorithm>

namespace {

// The waits for an answer on each kind of link, in LinkKind's order (Bluetooth, TCP, serial):
// a first wait, then one per read try.
constexpr ZulAnswerWait ReplyWaits[] = {{250, 250}, {0, 215}, {1000, 150}};
// The pauses of a paced TCP exchange: before the first read, and after each read with bytes.
constexpr int32_t PacedFirstReadMs = 15;
constexpr int32_t PacedReadMs = 5;

// Drops what can no longer become an answer: complete frames and the bytes around them. What
// stays is the frame begun by the last STX, when no ETX has closed it yet.
void keepUnfinished(QByteArray &lPending)
{
    const qsizetype lastStx = lPending.lastIndexOf(TZulPosnetFrame::STX);
    const qsizetype lastEtx = lPending.lastIndexOf(TZulPosnetFrame::ETX);
    if (lastStx > lastEtx)
        lPending.remove(0, lastStx);
    else
        lPending.clear();
}

} // namespace

TZulPosnetOutcome TZulPosnetOutcome::Failure(int32_t lCode, const QString &lText)
{
    TZulPosnetOutcome outcome;
    outcome.code = lCode;
    outcome.text = lText;
    return outcome;
}

QByteArray TZulPosnetTransport::MnemonicOf(QByteArrayView lFrame)
{
    if (lFrame.isEmpty() || lFrame.front() != TZulPosnetFrame::STX)
        return {};
    qsizetype end = 1;
    while (end < lFrame.size() && lFrame[end] != TZulPosnetFrame::TAB && lFrame[end] != '#' &&
           lFrame[end] != TZulPosnetFrame::ETX)
        ++end;
    return lFrame.sliced(1, end - 1).toByteArray();
}

TZulPosnetOutcome TZulPosnetTransport::exchange(const QByteArray &lFrame, int lLimit, int lTries)
{
    ILink *link = fDriver.Link();
    if (!link || !link->isOpen())
        return TZulPosnetOutcome::Failure(TransportErrorCode, TZulFiscalPrinterBase::NoLinkText());

    // A late answer to an earlier command must not pass for the answer to this one.
    link->flushInput();
    fDriver.LowLog(QStringLiteral("<-") + TZulPosnetFrame::frameToLog(lFrame));
    fDriver.SetPingStep(fDriver.PingInterval());
    fDriver.Pump();

    const LinkKind kind = fDriver.KindOf(link);
    if (!link->write(lFrame, fDriver.WriteTimeoutMs(kind)))
        return TZulPosnetOutcome::Failure(TransportErrorCode, link->lastError());

    ZulAnswerWait wait = replyWait(kind, lTries);
    if (fPaced && kind == LinkKind::Tcp) {
        fDriver.Clock().sleepMs(PacedFirstReadMs);
        wait.pauseAfterBytesMs = PacedReadMs;
    }
    TZulPosnetOutcome outcome = collect(*link, MnemonicOf(lFrame), std::max(lLimit, 1), wait);
    if (!outcome.received.isEmpty())
        fDriver.LogAnswer(TZulPosnetFrame::frameToLog(outcome.received));
    return outcome;
}

TZulPosnetOutcome TZulPosnetTransport::collect(ILink &lLink, const QByteArray &lMnemonic, int lLimit,
                                               const ZulAnswerWait &lWait)
{
    TZulPosnetOutcome outcome;
    QByteArray pending;
    const auto answerState = [&](const QByteArray &lLast, const QByteArray &lReceived) {
        pending += lLast;
        for (const QByteArrayView frame : TZulPosnetFrame::SplitFrames(pending)) {
            const QByteArray echoed = MnemonicOf(frame);
            if (!lMnemonic.isEmpty() && echoed != lMnemonic && echoed != "ERR")
                continue; // the answer to another command
            judge(frame, outcome);
            return ZulAnswerState::Whole;
        }
        keepUnfinished(pending);
        // Longer than any answer to this command: cut off or noise.
        if (pending.size() > lLimit || lReceived.size() > MaxReceivedBytes)
            return ZulAnswerState::GiveUp;
        return ZulAnswerState::More;
    };
    const ZulAnswerRead read = ZulReadAnswer(lLink, fDriver.Clock(), lWait, answerState, [this] { fDriver.Pump(); });
    outcome.received = read.received;
    if (read.end == ZulAnswerEnd::Whole)
        return outcome;
    if (read.end == ZulAnswerEnd::LinkLost) {
        outcome.code = TransportErrorCode;
        outcome.text = lLink.lastError();
        return outcome;
    }
    outcome.code = TZulPosnetReply::NoReplyCode;
    outcome.text = TZulPosnetErrors::errorText(outcome.code, fTable);
    return outcome;
}

void TZulPosnetTransport::judge(QByteArrayView lFrame, TZulPosnetOutcome &lOutcome) const
{
    lOutcome.answer = lFrame.toByteArray();
    lOutcome.reply = TZulPosnetReply::Parse(lOutcome.answer);
    if (lOutcome.reply.status() == TZulPosnetReplyStatus::Refused)
        lOutcome.code = lOutcome.reply.errorCode();
    else if (!lOutcome.reply.ok())
        lOutcome.code = TZulPosnetReply::NoReplyCode; // cut, corrupted or without checksum
    if (!lOutcome.ok())
        lOutcome.text = TZulPosnetErrors::errorText(lOutcome.code, fTable);
}

void TZulPosnetTransport::flushInput()
{
    ILink *link = fDriver.Link();
    if (link && link->isOpen())
        link->flushInput();
}

ZulAnswerWait TZulPosnetTransport::replyWait(LinkKind lKind, int lTries)
{
    ZulAnswerWait wait = ReplyWaits[static_cast<int>(lKind)];
    wait.tries = lTries;
    return wait;
}
