// TZulPosnetTransport: one Posnet exchange over the driver's link, and its outcome.
#pragma once

#include "devices/ZulAnswerRead.h"
#include "devices/fiscal/front/ZulFiscalPrinterBase.h"
#include "devices/fiscal/posnet/ZulPosnetErrors.h"
#include "devices/fiscal/posnet/ZulPosnetFrame.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// The outcome of one Posnet exchange.
struct TZulPosnetOutcome
{
    // 0 when the device answered the command; its refusal code; TZulPosnetReply::NoReplyCode
    // for a missing, cut, corrupted or unreadable answer; TZulPosnetTransport::TransportErrorCode
    // when the link failed or there is none.
    int32_t code = 0;
    // The message for a failure (what LastErrorStr shows); empty on success.
    QString text;
    // Every byte read during the exchange, as received (stale frames and noise included).
    QByteArray received;
    // The answer frame as received; empty when none came.
    QByteArray answer;
    // The parsed answer; Ok when code is 0.
    TZulPosnetReply reply;

    bool ok() const noexcept { return code == 0; }
    // A failure with lCode and its message lText, nothing received.
    static TZulPosnetOutcome Failure(int32_t lCode, const QString &lText);
};

// The Posnet exchange over any of the three links: the stale input drained, the frame sent
// as the same Windows-1250 bytes its checksum covers, and the answer collected until a frame
// that answers the command arrives or the time for it runs out. Frames that echo another
// command (a late reply to an earlier one) are passed over. Both directions go to the
// owner's device log. The waits run on the driver's clock.
class TZulPosnetTransport
{
public:
    // A link that failed or is missing.
    static constexpr int32_t TransportErrorCode = 998;
    // The read tries of every command but the end of an invoice.
    static constexpr int DefaultTries = 100;
    // The bytes one exchange takes in at most, noise and other commands' answers included:
    // past them the exchange ends without an answer.
    static constexpr qsizetype MaxReceivedBytes = 64 * 1024;

    // The transport of lDriver's link; refusals get their messages from lTable.
    // lPaced: on TCP, 15 ms pass between the send and the first read and 5 ms after each
    // read that brought bytes, as the online printers need.
    explicit TZulPosnetTransport(TZulFiscalPrinterBase &lDriver,
                                 TZulPosnetErrorTable lTable = TZulPosnetErrorTable::Posnet, bool lPaced = false)
        : fDriver(lDriver), fTable(lTable), fPaced(lPaced)
    {
    }

    // Sends lFrame (ready bytes) over the driver's link and waits for the frame that echoes
    // the frame's mnemonic, or "ERR". lLimit caps the answer's length (a longer one counts as
    // cut); lTries sets how long to wait: tries x 215 ms on TCP, 250 ms + tries x 250 ms over
    // Bluetooth, 1000 ms + tries x 150 ms on a serial port. Never throws; the outcome says
    // how it went. The caller holds the link (TZulLinkBusy).
    TZulPosnetOutcome exchange(const QByteArray &lFrame, int lLimit, int lTries);
    // Discards whatever the link holds unread; nothing when no link is open.
    void flushInput();

private:
    using LinkKind = TZulFiscalPrinterBase::LinkKind;

    // The mnemonic of a frame: the bytes after its STX up to the first TAB ("#" or ETX when
    // it has no field). Empty for bytes that do not start with STX.
    static QByteArray MnemonicOf(QByteArrayView lFrame);

    static ZulAnswerWait replyWait(LinkKind lKind, int lTries);
    TZulPosnetOutcome collect(ILink &lLink, const QByteArray &lMnemonic, int lLimit, const ZulAnswerWait &lWait);
    // Parses the answer frame into lOutcome: code 0, the refusal's code, or NoReplyCode for
    // an answer that is cut, corrupted or has no checksum.
    void judge(QByteArrayView lFrame, TZulPosnetOutcome &lOutcome) const;

    TZulFiscalPrinterBase &fDriver;
    TZulPosnetErrorTable fTable;
    bool fPaced;
};
