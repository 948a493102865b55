// The eService frame: building, the LRC, the reply reader, parsing and the readable dump.
#include "devices/terminal/ZulEServiceFrame.h"

#include "core/ZulCodePages.h"

namespace ZulEService {

uint8_t Lrc(const QByteArray &lBytes)
{
    uint8_t lrc = 0;
    for (const char byte : lBytes)
        lrc ^= static_cast<uint8_t>(byte);
    return lrc;
}

QByteArray Build(const QStringList &lFields)
{
    QByteArray body = TZulCodePages::Encode(lFields.join(QLatin1Char(FS)), TZulCodePage::Windows1250);
    body.append(ETX);
    QByteArray frame(1, STX);
    frame += body;
    frame.append(static_cast<char>(Lrc(body)));
    return frame;
}

QString Dump(const QByteArray &lBytes)
{
    struct Name
    {
        char byte;
        const char *text;
    };
    static constexpr Name Names[] = {
        {0x02, " STX "}, {0x03, " ETX "}, {0x04, " EOT "}, {0x05, " ENQ "}, {0x06, " ACK "},
        {0x09, " TAB "}, {0x15, " NAK "}, {0x16, " SYN "}, {0x1C, " FS "},
    };
    QString text;
    for (const char byte : lBytes) {
        const auto code = static_cast<uint8_t>(byte);
        if (code >= 33 && code <= 126) {
            text += QLatin1Char(byte);
            continue;
        }
        const Name *name = nullptr;
        for (const Name &n : Names)
            if (n.byte == byte)
                name = &n;
        text += name ? QLatin1String(name->text)
                     : QStringLiteral("$%1 ").arg(code, 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

bool HasControlByte(const QString &lText)
{
    for (const QChar c : lText)
        if (c == QLatin1Char(STX) || c == QLatin1Char(ETX) || c == QLatin1Char(EOT) || c == QLatin1Char(FS))
            return true;
    return false;
}

Reply Reply::Parse(const QByteArray &lFrame)
{
    Reply reply;
    const qsizetype etx = lFrame.indexOf(ETX);
    if (etx < 0 || lFrame.size() != etx + 2)
        return reply;
    reply.startsWithStx = lFrame.startsWith(STX);
    const qsizetype from = reply.startsWithStx ? 1 : 0;
    reply.lrcOk = Lrc(lFrame.mid(from, etx + 1 - from)) == static_cast<uint8_t>(lFrame.at(etx + 1));
    const QByteArray body = lFrame.mid(from, etx - from);
    if (body.isEmpty())
        return reply;
    reply.fields = TZulCodePages::Decode(body, TZulCodePage::Windows1250).split(QLatin1Char(FS));
    if (body.endsWith(FS))
        reply.fields.removeLast();
    return reply;
}

std::optional<QByteArray> ReplyReader::take()
{
    const qsizetype etx = fBuffer.indexOf(ETX);
    if (etx < 0 || fBuffer.size() < etx + 2)
        return std::nullopt;
    QByteArray frame = fBuffer.left(etx + 2);
    fBuffer.remove(0, etx + 2);
    return frame;
}

} // namespace ZulEService
