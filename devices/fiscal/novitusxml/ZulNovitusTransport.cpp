// The Novitus XML exchange: stale input drained, the packet sent and logged, the reply read
// whole on the driver's clock and parsed, and the error query after a command.
#include "devices/fiscal/novitusxml/ZulNovitusTransport.h"

#include "platform/ZulLink.h"
#include "devices/fiscal/posnet/ZulPosnetErrors.h"
#include "core/ZulXMLReader.h"

namespace {

// The waits for a reply on each kind of link, in LinkKind's order (Bluetooth, TCP, serial): a
// first wait, then one per pass.
constexpr ZulAnswerWait ReplyWaits[] = {{250, 250}, {0, 210}, {1000, 150}};

const char NoReplyText[] = "Brak odpowiedzi z drukarki";
const char UnreadableText[] = "Nieczytelna odpowiedź drukarki";
const char NoAnswerText[] = "Odpowiedź drukarki bez żądanej wartości";

QString coded(const char *lText, int32_t lCode)
{
    return QString::fromUtf8(lText) + QLatin1String(" Kod:") + QString::number(lCode);
}

} // namespace

QString TZulNovitusTransport::ErrorText(int32_t lCode)
{
    // The printers' table lists neither of the transport's own codes: its default text would
    // blame a VAT rate or a name's length for a reply that never came.
    if (lCode == TZulNovitusReply::UnreadableCode)
        return coded(UnreadableText, lCode);
    if (lCode == TZulNovitusReply::NoAnswerCode)
        return coded(NoAnswerText, lCode);
    return TZulPosnetErrors::errorText(lCode);
}

const QString &TZulNovitusTransport::ErrorQuery()
{
    static const QString query = QStringLiteral("<blad akcja=\"odczytaj\" wartosc=\"\"></blad>");
    return query;
}

TZulNovitusOutcome TZulNovitusTransport::failure(int32_t lCode, const QString &lText)
{
    TZulNovitusOutcome outcome;
    outcome.code = lCode;
    outcome.text = lText.isEmpty() ? ErrorText(lCode) : lText;
    return outcome;
}

TZulNovitusTransport::Exchange TZulNovitusTransport::linkFailure(const ILink &lLink) const
{
    const QString text = QStringLiteral("###ERROR:") + lLink.lastError();
    fDriver.LowLog(text);
    return {LinkErrorCode, {}, text};
}

TZulNovitusOutcome TZulNovitusTransport::query(const QString &lElement, QStringView lAnswer, int lPasses)
{
    if (lElement.isEmpty())
        return {};
    return judge(exchange(lElement, lAnswer, lPasses), lAnswer);
}

TZulNovitusOutcome TZulNovitusTransport::command(const QString &lElement, int lPasses)
{
    if (lElement.isEmpty())
        return {};
    const Exchange sent = exchange(lElement, {}, lPasses);
    if (sent.code > 0)
        return failure(sent.code, sent.text);
    TZulNovitusOutcome answer = query(ErrorQuery(), u"blad", lPasses);
    if (!answer.ok())
        return answer;
    const int32_t number = answer.answer->getAttr(QStringLiteral("wartosc"), int32_t(0));
    return number > 0 ? failure(number) : TZulNovitusOutcome{};
}

namespace {

// The error number of a "blad" answer; 0 for none or no number.
int32_t refusalOf(const TZulNovitusReply &lReply)
{
    const IXMLNode *refusal = lReply.answerNamed(u"blad");
    return refusal ? refusal->getAttr(QStringLiteral("wartosc"), int32_t(0)) : 0;
}

} // namespace

bool TZulNovitusTransport::answers(const TZulNovitusReply &lReply, QStringView lAnswer)
{
    return lReply.code() > 0 || !lReply.answer() || lReply.answerNamed(lAnswer) || refusalOf(lReply) > 0;
}

TZulNovitusOutcome TZulNovitusTransport::judge(Exchange lExchange, QStringView lAnswer) const
{
    if (lExchange.code > 0)
        return failure(lExchange.code, lExchange.text);
    const TZulNovitusReply &reply = *lExchange.reply;
    if (reply.code() > 0)
        return failure(reply.code());
    if (const IXMLNode *answer = reply.answerNamed(lAnswer)) {
        TZulNovitusOutcome outcome;
        outcome.reply = std::move(lExchange.reply);
        outcome.answer = answer;
        return outcome;
    }
    // A query the device refuses is answered with its error number in place of the answer.
    const int32_t number = refusalOf(reply);
    return failure(number > 0 ? number : TZulNovitusReply::NoAnswerCode);
}

TZulNovitusTransport::Exchange TZulNovitusTransport::exchange(const QString &lElement, QStringView lAnswer,
                                                              int lPasses)
{
    const QString packet = TZulNovitusPacket::Wrap(lElement);
    ILink *link = fDriver.Link();
    if (!link || !link->isOpen()) {
        const QString text = QStringLiteral("###ERROR:") + TZulFiscalPrinterBase::NoLinkText();
        fDriver.LowLog(text);
        return {LinkErrorCode, {}, text};
    }
    const LinkKind kind = fDriver.KindOf(link);
    const TZulNovitusWire wire = kind == LinkKind::Bluetooth ? TZulNovitusWire::Utf8 : TZulNovitusWire::Windows1250;

    // A late reply to an earlier packet must not pass for the reply to this one.
    link->flushInput();
    fDriver.LowLog(QStringLiteral("<-") + packet);
    fDriver.SetPingStep(fDriver.PingInterval());
    fDriver.Pump();

    if (!link->write(TZulNovitusPacket::Encode(packet, wire), fDriver.WriteTimeoutMs(kind)))
        return linkFailure(*link);
    if (lAnswer.isEmpty())
        return {};
    return collect(*link, wire, lAnswer, replyWait(kind, lPasses));
}

TZulNovitusTransport::Exchange TZulNovitusTransport::collect(ILink &lLink, TZulNovitusWire lWire,
                                                             QStringView lAnswer, const ZulAnswerWait &lWait)
{
    TZulNovitusReplyReader reader;
    Exchange result{TZulNovitusReply::UnreadableCode, {}, {}};
    const auto answerState = [&](const QByteArray &lLast, const QByteArray &lReceived) {
        bool answered = false;
        for (TZulNovitusReplyReader::State state = reader.add(lLast);
             state == TZulNovitusReplyReader::State::Whole && !answered; state = reader.next()) {
            const QByteArray packet = reader.packet();
            if (!packet.startsWith(TZulNovitusPacket::Open.data()))
                continue; // the tail of a reply an earlier exchange gave up on
            auto reply = std::make_unique<TZulNovitusReply>(TZulNovitusPacket::Decode(packet, lWire));
            answered = answers(*reply, lAnswer);
            // A reply to another query is kept: when nothing better comes, it is what came.
            result = {0, std::move(reply), {}};
        }
        if (answered)
            return ZulAnswerState::Whole;
        if (reader.state() == TZulNovitusReplyReader::State::TooLong || lReceived.size() > MaxReceivedBytes)
            return ZulAnswerState::GiveUp;
        return ZulAnswerState::More;
    };
    const ZulAnswerRead read = ZulReadAnswer(lLink, fDriver.Clock(), lWait, answerState, [this] { fDriver.Pump(); });
    if (read.end == ZulAnswerEnd::LinkLost)
        result = linkFailure(lLink);
    if (!read.received.isEmpty())
        fDriver.LogAnswer(TZulNovitusPacket::Decode(read.received, lWire));
    else if (result.code == TZulNovitusReply::UnreadableCode)
        result.text = coded(NoReplyText, result.code);
    return result;
}

void TZulNovitusTransport::flushInput()
{
    fDriver.Pump();
    ILink *link = fDriver.Link();
    if (link && link->isOpen())
        link->flushInput();
}

ZulAnswerWait TZulNovitusTransport::replyWait(LinkKind lKind, int lPasses)
{
    ZulAnswerWait wait = ReplyWaits[static_cast<int>(lKind)];
    wait.tries = lPasses;
    return wait;
}
