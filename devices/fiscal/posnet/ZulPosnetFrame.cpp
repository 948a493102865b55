// The Posnet frame: building commands, the checksum, the log dump and the reply parse.
#include "devices/fiscal/posnet/ZulPosnetFrame.h"

#include "core/ZulCodePages.h"
#include "core/ZulTextParse.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint16_t Polynomial = 0x1021;

// Slicing by four: Tables[k][x] is the CRC of the byte x followed by k zero bytes, so four
// bytes take four independent lookups instead of a chain of four dependent ones.
using CrcTables = std::array<std::array<uint16_t, 256>, 4>;

constexpr CrcTables makeCrcTables()
{
    CrcTables tables{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ Polynomial) : static_cast<uint16_t>(crc << 1);
        tables[0][i] = crc;
    }
    for (std::size_t k = 1; k < tables.size(); ++k)
        for (unsigned i = 0; i < 256; ++i) {
            const uint16_t previous = tables[k - 1][i];
            tables[k][i] = static_cast<uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
        }
    return tables;
}

constexpr CrcTables Tables = makeCrcTables();

constexpr char HexDigits[] = "0123456789ABCDEF";

// The checksum field's length: "#" and four digits.
constexpr qsizetype ChecksumLength = 5;
// The shortest reply worth parsing.
constexpr qsizetype ShortestReply = 8;

void writeHex4(char *out, uint16_t value)
{
    out[0] = HexDigits[(value >> 12) & 0xF];
    out[1] = HexDigits[(value >> 8) & 0xF];
    out[2] = HexDigits[(value >> 4) & 0xF];
    out[3] = HexDigits[value & 0xF];
}

// The four hexadecimal digits at p as a number; -1 when one is not a hexadecimal digit.
int32_t readHex4(const char *p)
{
    int32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = HexDigitValue(QLatin1Char(p[i]));
        if (digit < 0)
            return -1;
        value = (value << 4) | digit;
    }
    return value;
}

bool isFrameBreaker(QChar c)
{
    return c.unicode() == TZulPosnetFrame::TAB || c.unicode() == TZulPosnetFrame::STX ||
           c.unicode() == TZulPosnetFrame::ETX;
}

// The positive decimal number that the text is, digits only; 0 when it is not one.
int32_t positiveNumber(QStringView text)
{
    constexpr qsizetype MaxDigits = 9; // stays inside int32_t
    if (text.isEmpty() || text.size() > MaxDigits)
        return 0;
    int32_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// lConvert applied to each line of lText; the CR and LF between the lines stay as they are.
QString eachLine(const QString &lText, const TZulPosnetCommand::TToCodePage &lConvert)
{
    QString result;
    result.reserve(lText.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i <= lText.size(); ++i) {
        if (i < lText.size() && lText[i] != QLatin1Char('\r') && lText[i] != QLatin1Char('\n'))
            continue;
        result += lConvert(lText.mid(start, i - start));
        if (i < lText.size())
            result += lText[i];
        start = i + 1;
    }
    return result;
}

} // namespace

uint16_t TZulPosnetFrame::Crc16(QByteArrayView lBytes) noexcept
{
    const auto *p = reinterpret_cast<const uint8_t *>(lBytes.data());
    const auto *end = p + lBytes.size();
    uint32_t crc = 0;
    for (; end - p >= 4; p += 4)
        crc = Tables[3][(crc >> 8) ^ p[0]] ^ Tables[2][(crc & 0xFF) ^ p[1]] ^ Tables[1][p[2]] ^ Tables[0][p[3]];
    for (; p != end; ++p)
        crc = ((crc << 8) & 0xFFFF) ^ Tables[0][(crc >> 8) ^ *p];
    return static_cast<uint16_t>(crc);
}

QByteArray TZulPosnetFrame::calcCRC(QByteArrayView lBody)
{
    QByteArray field(ChecksumLength, '#');
    writeHex4(field.data() + 1, Crc16(lBody));
    return field;
}

QByteArray TZulPosnetFrame::Frame(QByteArrayView lBody)
{
    if (lBody.isEmpty())
        return {};
    QByteArray frame;
    frame.reserve(lBody.size() + 2 + ChecksumLength + 1);
    frame.append(STX);
    frame.append(lBody);
    if (lBody.back() != TAB)
        frame.append(TAB);
    frame.append(calcCRC(QByteArrayView(frame).sliced(1)));
    frame.append(ETX);
    return frame;
}

QString TZulPosnetFrame::frameToLog(QByteArrayView lBytes)
{
    QString log;
    log.reserve(lBytes.size() * 2);
    for (const char b : lBytes) {
        const auto byte = static_cast<uint8_t>(b);
        if (byte >= 33 && byte <= 126) {
            log.append(QLatin1Char(b));
        } else if (b == STX) {
            log.append(u" STX ");
        } else if (b == ETX) {
            log.append(u" ETX ");
        } else if (b == TAB) {
            log.append(u" TAB ");
        } else {
            const char hex[] = {'$', HexDigits[byte >> 4], HexDigits[byte & 0xF], ' '};
            log.append(QLatin1String(hex, sizeof hex));
        }
    }
    return log;
}

QByteArray TZulPosnetFrame::ToDevice(QStringView lText)
{
    return TZulCodePages::Encode(lText, TZulCodePage::Windows1250);
}

QString TZulPosnetFrame::FromDevice(QByteArrayView lBytes)
{
    return TZulCodePages::Decode(QByteArray::fromRawData(lBytes.data(), lBytes.size()), TZulCodePage::Windows1250);
}

QList<QByteArrayView> TZulPosnetFrame::SplitFrames(QByteArrayView lBytes)
{
    QList<QByteArrayView> frames;
    qsizetype start = -1;
    for (qsizetype i = 0; i < lBytes.size(); ++i) {
        if (lBytes[i] == STX) {
            start = i;
        } else if (lBytes[i] == ETX && start >= 0) {
            frames.append(lBytes.sliced(start, i - start + 1));
            start = -1;
        }
    }
    return frames;
}

TZulPosnetCommand::TZulPosnetCommand(QStringView lMnemonic)
{
    constexpr qsizetype TypicalCommand = 96;
    fText.reserve(TypicalCommand);
    fText.append(QLatin1Char(TZulPosnetFrame::STX));
    appendClean(lMnemonic);
    fText.append(QLatin1Char(TZulPosnetFrame::TAB));
}

TZulPosnetCommand &TZulPosnetCommand::add(const char *lTag, QStringView lValue)
{
    fText.append(QLatin1String(lTag));
    appendClean(lValue);
    fText.append(QLatin1Char(TZulPosnetFrame::TAB));
    return *this;
}

void TZulPosnetCommand::appendClean(QStringView lText)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < lText.size(); ++i) {
        if (!isFrameBreaker(lText[i]))
            continue;
        fText.append(lText.sliced(from, i - from));
        fText.append(u' ');
        from = i + 1;
    }
    fText.append(lText.sliced(from));
}

QByteArray TZulPosnetCommand::frame(const TToCodePage &lToCodePage)
{
    // The checksum and ETX are encoded with the text as placeholders, then the digits are
    // written in place: one conversion, one buffer.
    QString converted;
    QString &text = lToCodePage ? (converted = eachLine(fText, lToCodePage)) : fText;
    text.append(u"#0000\x03");
    QByteArray frame = TZulPosnetFrame::ToDevice(text);
    text.chop(ChecksumLength + 1);

    char *bytes = frame.data();
    const qsizetype bodyEnd = frame.size() - ChecksumLength - 1;
    writeHex4(bytes + bodyEnd + 1, TZulPosnetFrame::Crc16(QByteArrayView(bytes + 1, bodyEnd - 1)));
    return frame;
}

TZulPosnetReply TZulPosnetReply::Parse(QByteArrayView lReply)
{
    TZulPosnetReply reply;
    if (lReply.size() < ShortestReply || lReply.back() != TZulPosnetFrame::ETX) {
        reply.fail(TZulPosnetReplyStatus::NoReply, NoReplyCode);
        return reply;
    }
    const qsizetype bodyStart = lReply.front() == TZulPosnetFrame::STX ? 1 : 0;
    const qsizetype checksumAt = lReply.size() - 1 - ChecksumLength;
    if (lReply[checksumAt] != '#') {
        reply.fail(TZulPosnetReplyStatus::NoChecksum, 0);
        return reply;
    }
    const QByteArrayView body = lReply.sliced(bodyStart, checksumAt - bodyStart);
    if (readHex4(lReply.data() + checksumAt + 1) != TZulPosnetFrame::Crc16(body)) {
        reply.fail(TZulPosnetReplyStatus::BadChecksum, NoReplyCode);
        return reply;
    }

    reply.fText = TZulPosnetFrame::FromDevice(body);
    reply.split();
    if (reply.entry(0) == u"ERR")
        reply.refuse(1);
    else if (reply.count() >= 2 && reply.fText.at(reply.fEntries[1].start) == u'?')
        reply.refuse(1);
    else
        reply.fStatus = TZulPosnetReplyStatus::Ok;
    return reply;
}

void TZulPosnetReply::fail(TZulPosnetReplyStatus lStatus, int32_t lCode)
{
    fStatus = lStatus;
    fErrorCode = lCode;
    fText.clear();
    fEntries.clear();
}

void TZulPosnetReply::refuse(qsizetype lCodeEntry)
{
    // A refusal must never read as success: a missing, zero or malformed number gives 255.
    const QString field = entry(lCodeEntry);
    int32_t code = 0;
    if (field.startsWith(u'?'))
        code = positiveNumber(QStringView(field).sliced(1));
    fail(TZulPosnetReplyStatus::Refused, code > 0 ? code : RefusalWithoutCode);
}

void TZulPosnetReply::split()
{
    const QChar *text = fText.constData();
    qsizetype start = 0;
    for (qsizetype i = 0; i < fText.size(); ++i) {
        if (text[i] == u'\t') {
            fEntries.append({start, i - start});
            start = i + 1;
        }
    }
    if (start < fText.size())
        fEntries.append({start, fText.size() - start});
}

QString TZulPosnetReply::entry(qsizetype lIndex) const
{
    if (lIndex < 0 || lIndex >= fEntries.size())
        return {};
    return fText.mid(fEntries[lIndex].start, fEntries[lIndex].length);
}

QStringList TZulPosnetReply::entries() const
{
    QStringList list;
    list.reserve(fEntries.size());
    for (qsizetype i = 0; i < fEntries.size(); ++i)
        list.append(entry(i));
    return list;
}

QString TZulPosnetReply::text() const
{
    return count() >= 2 ? fText : QString();
}

QString TZulPosnetReply::resultParam(QStringView lTag, const QString &lDefault) const
{
    if (fEntries.isEmpty())
        return lDefault;
    const QStringView tag = lTag.trimmed();
    if (tag.isEmpty())
        return mnemonic();
    const QStringView text(fText);
    for (qsizetype i = 1; i < fEntries.size(); ++i) {
        const QStringView field = text.sliced(fEntries[i].start, fEntries[i].length);
        if (field.left(2) == tag)
            return field.sliced(std::min<qsizetype>(2, field.size())).toString();
    }
    return lDefault;
}
