#include "service/channels/uZulTcpRequestReader.h"

#include <algorithm>

namespace {

constexpr uint8_t kSTX = 0x02;
constexpr uint8_t kESC = 0x1B;
constexpr uint8_t kIAC = 0xFF;
constexpr uint8_t kSB = 0xFA;

// Consumed bytes are dropped from the buffer's front once there are this many.
constexpr qsizetype kCompactAt = 64 * 1024;

bool startsPlainLine(uint8_t lByte)
{
    return lByte == '!' || lByte == '$' || lByte == '@' || lByte == '_' || (lByte >= '0' && lByte <= '9') ||
           (lByte >= 'A' && lByte <= 'Z') || (lByte >= 'a' && lByte <= 'z');
}

bool isSingleByteCommand(uint8_t lByte)
{
    return lByte == 0x05 || lByte == 0x07 || lByte == 0x10 || lByte == 0x18;
}

// The telnet command bytes F0 to F9 by name.
const char *const kTelnetCommands[] = {"SE",    "NOP",         "DATAMARK",       "BREAK",     "INTERRUPTPROCESS",
                                       "ABORTOUTPUT", "AREYOUTHERE", "ERASECHARACTER", "ERASELINE", "GOAHEAD"};

// The option verbs after IAC, FB to FE.
const char *const kTelnetVerbs[] = {"WILL ", "WON'T ", "DO ", "DON'T "};

TZulTcpRequest telnetRequest(const QString &lText)
{
    TZulTcpRequest request;
    request.Kind = TZulTcpRequest::Telnet;
    request.Text = lText;
    return request;
}

} // namespace

void TZulTcpRequestReader::Append(const QByteArray &lBytes)
{
    compact();
    fBuffer.append(lBytes);
}

void TZulTcpRequestReader::AppendFrom(QIODevice &lDevice, qint64 lMaxBytes)
{
    compact();
    const qsizetype held = fBuffer.size();
    fBuffer.resize(held + lMaxBytes);
    const qint64 read = lDevice.read(fBuffer.data() + held, lMaxBytes);
    fBuffer.resize(held + std::max<qint64>(read, 0));
}

// Consumed bytes are dropped: all at once when none are left, which costs nothing, else from
// the front once there are many.
void TZulTcpRequestReader::compact()
{
    if (fStart == fBuffer.size()) {
        fBuffer.resize(0);
        fStart = 0;
    } else if (fStart >= kCompactAt) {
        fBuffer.remove(0, fStart);
        fStart = 0;
    }
}

std::optional<TZulTcpRequest> TZulTcpRequestReader::Next()
{
    while (!fOverflow && pending() > 0) {
        const auto first = static_cast<uint8_t>(fBuffer.at(fStart));
        if (first == '\r' || first == '\n') {
            ++fStart;
            fSearched = 0;
            continue;
        }
        if (first == 0x01)
            return line(TZulTcpRequest::Marked, 1);
        if (first == '#' || startsPlainLine(first))
            return line(TZulTcpRequest::Plain, 0);
        if (first == kSTX) {
            const qsizetype end = find(QByteArrayView("\x03", 1), 1);
            return end < 0 ? std::nullopt : frameTo(end + 1);
        }
        if (first == kESC)
            return escapeFrame();
        if (isSingleByteCommand(first))
            return frameTo(1);
        if (first >= 0xF0 && first <= 0xF9)
            return consume(telnetRequest(QStringLiteral("TCPServer: TELNET CMD(") +
                                         QLatin1StringView(kTelnetCommands[first - 0xF0]) + QLatin1Char(')')),
                           1);
        if (first == kIAC)
            return telnet();
        TZulTcpRequest rejected;
        rejected.Kind = TZulTcpRequest::Rejected;
        rejected.Bytes = QByteArray(1, char(first));
        return consume(rejected, 1);
    }
    return std::nullopt;
}

// The position of lNeedle after the front request's first lFrom bytes, relative to the
// front; -1 when it is not there yet, or when the request it ends would pass the bound (which
// sets the overflow). What was searched before is not searched again, so a long line that
// comes in many pieces costs its length once.
qsizetype TZulTcpRequestReader::find(QByteArrayView lNeedle, qsizetype lFrom)
{
    const qsizetype from = std::max(lFrom, fSearched - lNeedle.size() + 1);
    const qsizetype at = QByteArrayView(fBuffer).indexOf(lNeedle, fStart + from);
    const qsizetype end = at < 0 ? pending() : at - fStart + lNeedle.size();
    if (end > fMaxRequest) {
        fOverflow = true;
        return -1;
    }
    if (at < 0) {
        fSearched = pending();
        return -1;
    }
    return at - fStart;
}

TZulTcpRequest TZulTcpRequestReader::consume(TZulTcpRequest lRequest, qsizetype lBytes)
{
    fStart += lBytes;
    fSearched = 0;
    return lRequest;
}

std::optional<TZulTcpRequest> TZulTcpRequestReader::line(TZulTcpRequest::TFraming lFraming, qsizetype lSkip)
{
    const qsizetype end = find(QByteArrayView("\n", 1), lSkip);
    if (end < 0)
        return std::nullopt;
    qsizetype length = end - lSkip;
    if (length > 0 && fBuffer.at(fStart + end - 1) == '\r')
        --length;
    const QByteArrayView bytes(fBuffer.constData() + fStart + lSkip, length);
    TZulTcpRequest request;
    request.Framing = lFraming;
    request.Text = QString::fromUtf8(bytes);
    // The written line breaks are looked for only in a line with a caret: most have none.
    if (bytes.contains('^'))
        request.Text.replace(QStringLiteral("^13^"), QStringLiteral("\r")).replace(QStringLiteral("^10^"), QStringLiteral("\n"));
    return consume(request, end + 1);
}

std::optional<TZulTcpRequest> TZulTcpRequestReader::frameTo(qsizetype lEnd)
{
    TZulTcpRequest request;
    request.Kind = TZulTcpRequest::RawFrame;
    request.Bytes = fBuffer.mid(fStart, lEnd);
    return consume(request, lEnd);
}

// From the opening ESC to the first ESC "\" after it; an ESC followed by anything else is
// part of the frame.
std::optional<TZulTcpRequest> TZulTcpRequestReader::escapeFrame()
{
    const qsizetype end = find(QByteArrayView("\x1B\\", 2), 1);
    return end < 0 ? std::nullopt : frameTo(end + 2);
}

// IAC, its command and the bytes the command takes: an option byte after WILL, WON'T, DO
// and DON'T; after SB an option, a byte, and three more when that byte is 1, else four.
std::optional<TZulTcpRequest> TZulTcpRequestReader::telnet()
{
    if (pending() < 2)
        return std::nullopt;
    const auto command = static_cast<uint8_t>(fBuffer.at(fStart + 1));
    if (command == kSB) {
        if (pending() < 4)
            return std::nullopt;
        const qsizetype length = 4 + (fBuffer.at(fStart + 3) == 1 ? 3 : 4);
        if (pending() < length)
            return std::nullopt;
        return consume(telnetRequest(QStringLiteral("TELNET CMD(SB)")), length);
    }
    if (command >= 0xFB && command <= 0xFE) {
        if (pending() < 3)
            return std::nullopt;
        const auto option = static_cast<uint8_t>(fBuffer.at(fStart + 2));
        return consume(telnetRequest(QStringLiteral("TELNET IAC ") + QLatin1StringView(kTelnetVerbs[command - 0xFB]) +
                                     QString::number(option)),
                       3);
    }
    return consume(telnetRequest(QStringLiteral("TELNET IAC UNKNOWN(%1)").arg(command)), 2);
}
