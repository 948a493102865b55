// TZulNovitusTransport: one Novitus XML exchange over the driver's link (TCP, serial port or
// Bluetooth), the error query after a command, and the outcome as a code and its text.
#pragma once

#include "devices/ZulAnswerRead.h"
#include "devices/fiscal/front/ZulFiscalPrinterBase.h"
#include "devices/fiscal/novitusxml/ZulNovitusPacket.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>

class ILink;
class IXMLNode;

// The outcome of a query or a command.
struct TZulNovitusOutcome
{
    // 0 for success; the device's error number; TZulNovitusReply::UnreadableCode for a reply
    // that is missing, cut, too long or no XML; TZulNovitusReply::NoAnswerCode for a reply
    // without the answer asked for; TZulNovitusTransport::LinkErrorCode when the link failed.
    int32_t code = 0;
    // The device error text for the code ("<text> Kod:<code>"); for a reply missing or
    // unreadable (985) or without the answer asked for (986) what was wrong with it, and for a
    // link failure "###ERROR:" and the link's message; empty on success.
    QString text;
    // The parsed reply of a query; it owns answer.
    std::unique_ptr<TZulNovitusReply> reply;
    // The answer element of a query that succeeded; null otherwise.
    const IXMLNode *answer = nullptr;

    bool ok() const noexcept { return code <= 0; }
};

// Each exchange drains what the link still holds, sends the packet in the link's code page
// and, for a query, reads until "</pakiet>" came or the time for it is up; a reply split over
// several reads is joined, and a late reply to an earlier query (or the tail of one) is passed
// over. A command gets no reply: the error query follows it at once. Both
// directions go to the owner's device log; the waits run on the driver's clock. The caller
// holds the link for the exchange.
class TZulNovitusTransport
{
public:
    static constexpr int32_t LinkErrorCode = 998;
    // The read passes of every exchange: how long a reply may take (see query).
    static constexpr int DefaultPasses = 100;
    // The bytes one exchange takes in at most, noise included: past them it ends unanswered.
    static constexpr qsizetype MaxReceivedBytes = 2 * TZulNovitusPacket::MaxReplyBytes;

    explicit TZulNovitusTransport(TZulFiscalPrinterBase &lDriver) : fDriver(lDriver) {}

    // Sends lElement and reads its reply. Succeeds with the answer element when it is named
    // lAnswer; an answer "blad" in its place gives the device's error number (NoAnswerCode when
    // that is not above 0). The reply may take lPasses x 210 ms on TCP, 1000 ms + lPasses x
    // 150 ms on a serial port, 250 ms + lPasses x 250 ms over Bluetooth. An empty lElement
    // sends nothing and succeeds without an answer. Never throws.
    TZulNovitusOutcome query(const QString &lElement, QStringView lAnswer, int lPasses = DefaultPasses);
    // Sends lElement, which the device does not answer, then the error query; the code is the
    // error number it answers. A link failure of the command stays the outcome. An empty
    // lElement sends nothing and succeeds. Never throws.
    TZulNovitusOutcome command(const QString &lElement, int lPasses = DefaultPasses);
    // Discards whatever the link holds unread; nothing when no link is open.
    void flushInput();

    // The device error text of lCode: the message of the printers' error table (its default
    // message for codes it does not list), " Kod:" and the code; the transport's own codes
    // 985 and 986 say what was wrong with the reply.
    static QString ErrorText(int32_t lCode);
    // The text of the error query.
    static const QString &ErrorQuery();

private:
    using LinkKind = TZulFiscalPrinterBase::LinkKind;

    // What one exchange gave: a link failure, no whole reply, or the reply that answers it.
    struct Exchange
    {
        int32_t code = 0;
        std::unique_ptr<TZulNovitusReply> reply;
        QString text;  // a link failure's "###ERROR:" text; for 985, what came
    };

    // lAnswer names the answer the reply must carry; empty for a command, whose reply is not
    // read.
    Exchange exchange(const QString &lElement, QStringView lAnswer, int lPasses);
    Exchange collect(ILink &lLink, TZulNovitusWire lWire, QStringView lAnswer, const ZulAnswerWait &lWait);
    // The reply answers a query for lAnswer: its answer, a refusal, no answer at all, or a reply
    // that is no XML. A reply with another query's answer came late to an earlier exchange.
    static bool answers(const TZulNovitusReply &lReply, QStringView lAnswer);
    TZulNovitusOutcome judge(Exchange lExchange, QStringView lAnswer) const;
    static ZulAnswerWait replyWait(LinkKind lKind, int lPasses);
    static TZulNovitusOutcome failure(int32_t lCode, const QString &lText = QString());
    Exchange linkFailure(const ILink &lLink) const;

    TZulFiscalPrinterBase &fDriver;
};
