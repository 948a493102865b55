// The Thermal frame, its checksum, the reading of a reply and the device-log forms.
#include "devices/fiscal/thermal/ZulThermalFrame.h"

#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"

#include <array>
#include <string_view>

namespace {

const QByteArray Start = QByteArrayLiteral("\x1bP");
const QByteArray End = QByteArrayLiteral("\x1b\\");

} // namespace

uint8_t TZulThermalFrame::Checksum(QByteArrayView lBody)
{
    uint8_t sum = 0xFF;
    for (const char c : lBody)
        sum ^= static_cast<uint8_t>(c);
    return sum;
}

QByteArray TZulThermalFrame::Frame(QByteArrayView lBody, bool lWithChecksum)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    QByteArray frame;
    frame.reserve(lBody.size() + 6);
    frame.append(Start).append(lBody);
    if (lWithChecksum) {
        const uint8_t sum = Checksum(lBody);
        frame.append(Hex[sum >> 4]).append(Hex[sum & 0x0F]);
    }
    return frame.append(End);
}

QByteArray TZulThermalFrame::Encode(QStringView lBody, TZulCodePage lPage)
{
    return TZulCodePages::Encode(lBody, lPage);
}

QString TZulThermalFrame::Decode(QByteArrayView lBytes, TZulCodePage lPage)
{
    return TZulCodePages::Decode(lBytes.toByteArray(), lPage);
}

QString TZulThermalFrame::Field(const QString &lText)
{
    QString field = lText;
    for (QChar &c : field)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return field;
}

bool TZulThermalFrame::Complete(QByteArrayView lBytes)
{
    return lBytes.size() > 4 && lBytes.endsWith(QByteArrayView(End));
}

QByteArrayView TZulThermalFrame::BodyOf(QByteArrayView lFrame)
{
    if (lFrame.size() < Start.size() + End.size() || !lFrame.startsWith(QByteArrayView(Start)) ||
        !lFrame.endsWith(QByteArrayView(End)))
        return lFrame;
    return lFrame.sliced(Start.size(), lFrame.size() - Start.size() - End.size());
}

QByteArrayView TZulThermalFrame::CommandOf(QByteArrayView lBody)
{
    qsizetype at = 0;
    while (at < lBody.size() && ((lBody[at] >= '0' && lBody[at] <= '9') || lBody[at] == ';'))
        ++at;
    if (at + 1 >= lBody.size() || (lBody[at] != '#' && lBody[at] != '$'))
        return {};
    return lBody.sliced(at, 2);
}

bool TZulThermalFrame::Answered(QByteArrayView lBody)
{
    static constexpr std::array<std::string_view, 7> Queries{"#s", "#c", "#g", "#u", "#v", "#n", "$g"};
    const QByteArrayView command = CommandOf(lBody);
    for (const std::string_view query : Queries)
        if (command == QByteArrayView(query.data(), qsizetype(query.size())))
            return true;
    return false;
}

bool TZulThermalFrame::ParseReply(QByteArrayView lReply, QByteArray &lData)
{
    lData.clear();
    if (lReply.size() < Start.size() + End.size() || !lReply.startsWith(QByteArrayView(Start)) ||
        !lReply.endsWith(QByteArrayView(End)))
        return false;
    QByteArrayView inner = lReply.sliced(Start.size(), lReply.size() - Start.size() - End.size());
    qsizetype mark = inner.indexOf('#');
    if (mark < 0)
        mark = inner.indexOf('$');
    const qsizetype skip = mark < 0 ? 1 : mark + 2;
    lData = inner.size() > skip ? inner.sliced(skip).toByteArray() : QByteArray();
    return true;
}

QString TZulThermalFrame::Printable(QByteArrayView lBytes)
{
    QString text;
    text.reserve(lBytes.size() * 2);
    for (const char c : lBytes) {
        const auto b = static_cast<uint8_t>(c);
        switch (c) {
        case ENQ: text += QStringLiteral(" ENQ "); continue;
        case BEL: text += QStringLiteral(" BEL "); continue;
        case CR: text += QStringLiteral(" CR "); continue;
        case DLE: text += QStringLiteral(" DLE "); continue;
        case CAN: text += QStringLiteral(" CAN "); continue;
        case ESC: text += QStringLiteral(" ESC "); continue;
        default: break;
        }
        if (b >= 33 && b <= 126)
            text += QLatin1Char(c);
        else
            text += QLatin1Char('$') + TZulFiscalPrinterUtils::B2H(b) + QLatin1Char(' ');
    }
    return text;
}

QString TZulThermalFrame::StatusLine(uint8_t lStatus, bool lEnq)
{
    static const std::array<const char *, 4> EnqFlags{"TRF", "PAR", "CMD", "FSK"};
    static const std::array<const char *, 3> DleFlags{"ERR", "PEAKK", "ONL"};
    QStringList flags;
    const int count = lEnq ? 4 : 3;
    for (int bit = 0; bit < count; ++bit)
        flags.append(QString::fromLatin1(lEnq ? EnqFlags[bit] : DleFlags[bit]) +
                     ((lStatus >> bit) & 1 ? QStringLiteral("(1)") : QStringLiteral("(0)")));
    return QStringLiteral("->") + QChar(lStatus) + QStringLiteral(" [") + TZulFiscalPrinterUtils::I2Binary(lStatus) +
           QStringLiteral("]: ") + flags.join(QLatin1Char(','));
}
