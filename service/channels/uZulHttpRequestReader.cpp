#include "service/channels/uZulHttpRequestReader.h"

#include <algorithm>
#include <limits>
#include <utility>

// The refusals by kind; kRefusals holds their answers in this order.
enum class TZulHttpRequestReader::TFault
{
    BadRequestLine,
    RequestLineTooLong,
    VersionNotSupported,
    BadHeaderLine,
    HeadersTooLarge,
    BadContentLength,
    BodyTooLarge,
    TransferCoding,
};

namespace {

struct TRefusalAnswer
{
    int Status;
    const char *Reason;
    const char *Text;
};

constexpr TRefusalAnswer kRefusals[] = {
    {400, "Bad Request", "Bad request line"},
    {414, "URI Too Long", "Request line too long"},
    {505, "HTTP Version Not Supported", "HTTP version not supported"},
    {400, "Bad Request", "Bad header line"},
    {431, "Request Header Fields Too Large", "Header fields too large"},
    {400, "Bad Request", "Bad Content-Length"},
    {413, "Payload Too Large", "Request body too large"},
    {411, "Length Required", "Chunked bodies are not accepted"},
};

// Consumed bytes are dropped from the buffer's front once there are this many.
constexpr qsizetype kCompactAt = 64 * 1024;

bool isTokenChar(char lByte)
{
    return (lByte >= '0' && lByte <= '9') || (lByte >= 'A' && lByte <= 'Z') || (lByte >= 'a' && lByte <= 'z') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(lByte);
}

bool isToken(QByteArrayView lText)
{
    return !lText.isEmpty() && std::all_of(lText.begin(), lText.end(), isTokenChar);
}

bool isControl(char lByte)
{
    const auto byte = static_cast<uint8_t>(lByte);
    return byte < 0x20 || byte == 0x7F;
}

bool isBlank(char lByte)
{
    return lByte == ' ' || lByte == '\t';
}

QByteArrayView trimBlanks(QByteArrayView lText)
{
    while (!lText.isEmpty() && isBlank(lText.front()))
        lText = lText.sliced(1);
    while (!lText.isEmpty() && isBlank(lText.back()))
        lText.chop(1);
    return lText;
}

// "HTTP/" with a digit, "." and a digit: a version, if not one this reader takes.
bool isHttpVersion(QByteArrayView lText)
{
    const auto digit = [](char lByte) { return lByte >= '0' && lByte <= '9'; };
    return lText.size() == 8 && lText.startsWith("HTTP/") && digit(lText[5]) && lText[6] == '.' && digit(lText[7]);
}

// Whether the comma-separated token list lList holds lToken, compared without regard to case.
bool hasToken(QByteArrayView lList, QByteArrayView lToken)
{
    for (const QByteArrayView item : QByteArray(lList.data(), lList.size()).split(','))
        if (trimBlanks(item).compare(lToken, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The decimal number lText, the largest qint64 when it is larger; none when it is not one.
std::optional<qint64> decimal(QByteArrayView lText)
{
    if (lText.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const char byte : lText) {
        if (byte < '0' || byte > '9')
            return std::nullopt;
        const int digit = byte - '0';
        value = value > (std::numeric_limits<qint64>::max() - digit) / 10 ? std::numeric_limits<qint64>::max()
                                                                            : value * 10 + digit;
    }
    return value;
}

int hexValue(char lByte)
{
    if (lByte >= '0' && lByte <= '9')
        return lByte - '0';
    if (lByte >= 'A' && lByte <= 'F')
        return lByte - 'A' + 10;
    if (lByte >= 'a' && lByte <= 'f')
        return lByte - 'a' + 10;
    return -1;
}

// One name or value of a form: "+" a blank, "%XX" a byte, read as UTF-8; none for a bad
// escape or bytes that are not UTF-8.
std::optional<QString> decodeFormPart(QByteArrayView lEncoded)
{
    QByteArray bytes;
    bytes.reserve(lEncoded.size());
    for (qsizetype i = 0; i < lEncoded.size(); ++i) {
        const char byte = lEncoded[i];
        if (byte == '+') {
            bytes.append(' ');
        } else if (byte == '%') {
            const int high = i + 2 < lEncoded.size() ? hexValue(lEncoded[i + 1]) : -1;
            const int low = high < 0 ? -1 : hexValue(lEncoded[i + 2]);
            if (low < 0)
                return std::nullopt;
            bytes.append(char(high * 16 + low));
            i += 2;
        } else {
            bytes.append(byte);
        }
    }
    if (!bytes.isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

} // namespace

QByteArray TZulHttpRequest::Header(const QByteArray &lName) const
{
    for (const auto &[name, value] : Headers)
        if (name == lName)
            return value;
    return {};
}

void TZulHttpRequestReader::Append(const QByteArray &lBytes)
{
    if (fRefusal)
        return;
    if (fStart >= kCompactAt || fStart == fBuffer.size()) {
        fBuffer.remove(0, fStart);
        fStart = 0;
    }
    fBuffer.append(lBytes);
}

std::optional<TZulHttpRequest> TZulHttpRequestReader::Next()
{
    if (fRefusal)
        return std::nullopt;
    while (fPhase != Body) {
        const qsizetype length = findLineEnd();
        if (length < 0) {
            refuseUnendedLineOverBound();
            return std::nullopt;
        }
        if (!(fPhase == RequestLine ? readRequestLine(length) : readHeaderLine(length)))
            return std::nullopt;
    }
    return takeBody();
}

bool TZulHttpRequestReader::TakeContinue()
{
    if (fPhase != Body || !fContinueAsked)
        return false;
    fContinueAsked = false;
    return pending() - fRead < fBodyLength;
}

qsizetype TZulHttpRequestReader::Buffered() const
{
    return pending();
}

// The length of the line after what was read, its LF included; -1 when its end has not
// come yet. What was searched before is not searched again, so a long line that comes in
// many pieces costs its length once.
qsizetype TZulHttpRequestReader::findLineEnd()
{
    const qsizetype from = fStart + fRead + fSearched;
    const qsizetype at = QByteArrayView(fBuffer).indexOf('\n', from);
    if (at < 0) {
        fSearched = pending() - fRead;
        return -1;
    }
    return at + 1 - (fStart + fRead);
}

// The line of lLength bytes after what was read, without its CR LF (or bare LF); it counts
// as read.
QByteArrayView TZulHttpRequestReader::takeLine(qsizetype lLength)
{
    QByteArrayView line = QByteArrayView(fBuffer).sliced(fStart + fRead, lLength - 1);
    if (line.endsWith('\r'))
        line.chop(1);
    fRead += lLength;
    fSearched = 0;
    return line;
}

// Refuses the line still without its end once it can no longer end within its bound, so
// that a client cannot make the reader hold more than the bound while it waits.
void TZulHttpRequestReader::refuseUnendedLineOverBound()
{
    if (fPhase == RequestLine && pending() >= fLimits.MaxRequestLine)
        refuse(TFault::RequestLineTooLong);
    else if (fPhase == HeaderLines && pending() - fHeadersStart >= fLimits.MaxHeaders)
        refuse(TFault::HeadersTooLarge);
}

// "method SP target SP version"; an empty line before it is skipped. False once refused.
bool TZulHttpRequestReader::readRequestLine(qsizetype lLength)
{
    if (lLength > fLimits.MaxRequestLine)
        return refuse(TFault::RequestLineTooLong);
    const QByteArrayView line = takeLine(lLength);
    if (line.isEmpty()) {
        fStart += fRead;
        fRead = 0;
        return true;
    }
    const qsizetype methodEnd = line.indexOf(' ');
    const qsizetype targetEnd = methodEnd < 0 ? -1 : line.indexOf(' ', methodEnd + 1);
    if (targetEnd < 0)
        return refuse(TFault::BadRequestLine);
    const QByteArrayView method = line.first(methodEnd);
    const QByteArrayView target = line.sliced(methodEnd + 1, targetEnd - methodEnd - 1);
    const QByteArrayView version = line.sliced(targetEnd + 1);
    if (!isToken(method) || target.isEmpty() || std::any_of(target.begin(), target.end(), isControl) ||
        !isHttpVersion(version))
        return refuse(TFault::BadRequestLine);
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return refuse(TFault::VersionNotSupported);

    fRequest.Method = method.toByteArray();
    fRequest.Target = target.toByteArray();
    const qsizetype query = target.indexOf('?');
    fRequest.Path = (query < 0 ? target : target.first(query)).toByteArray();
    fRequest.Query = query < 0 ? QByteArray() : target.sliced(query + 1).toByteArray();
    fRequest.Version = version.toByteArray();
    fHeadersStart = fRead;
    fPhase = HeaderLines;
    return true;
}

// "name: value", or the empty line that ends the header fields. False once refused.
bool TZulHttpRequestReader::readHeaderLine(qsizetype lLength)
{
    if (fRead + lLength - fHeadersStart > fLimits.MaxHeaders)
        return refuse(TFault::HeadersTooLarge);
    const QByteArrayView line = takeLine(lLength);
    if (line.isEmpty())
        return endHeaders();
    // A line that starts with a blank continues the one before: obsolete, and refused.
    const qsizetype colon = line.indexOf(':');
    if (isBlank(line.front()) || colon < 0 || !isToken(line.first(colon)))
        return refuse(TFault::BadHeaderLine);
    const QByteArrayView value = trimBlanks(line.sliced(colon + 1));
    if (std::any_of(value.begin(), value.end(), [](char lByte) { return isControl(lByte) && lByte != '\t'; }))
        return refuse(TFault::BadHeaderLine);
    fRequest.Headers.append({line.first(colon).toByteArray().toLower(), value.toByteArray()});
    return true;
}

// Decides, from the header fields, how long the body is and whether the connection stays.
// False once refused.
bool TZulHttpRequestReader::endHeaders()
{
    std::optional<qint64> length;
    for (const auto &[name, value] : std::as_const(fRequest.Headers)) {
        if (name == "transfer-encoding" && value.compare("identity", Qt::CaseInsensitive) != 0)
            return refuse(TFault::TransferCoding);
        if (name != "content-length")
            continue;
        const std::optional<qint64> given = decimal(value);
        if (!given || (length && *length != *given))
            return refuse(TFault::BadContentLength);
        length = given;
    }
    fBodyLength = length.value_or(0);
    if (fBodyLength > fLimits.MaxBody)
        return refuse(TFault::BodyTooLarge);

    const bool http11 = fRequest.Version == "HTTP/1.1";
    bool close = false;
    bool keepAlive = false;
    for (const auto &[name, value] : std::as_const(fRequest.Headers)) {
        if (name == "connection") {
            close = close || hasToken(value, "close");
            keepAlive = keepAlive || hasToken(value, "keep-alive");
        }
    }
    fRequest.KeepAlive = !close && (http11 || keepAlive);
    // An HTTP/1.0 client cannot know "100 Continue", so it is not asked for one.
    fContinueAsked = http11 && fBodyLength > 0 &&
                     fRequest.Header("expect").compare("100-continue", Qt::CaseInsensitive) == 0;
    fPhase = Body;
    return true;
}

// The request once its whole body is held; its bytes are consumed then.
std::optional<TZulHttpRequest> TZulHttpRequestReader::takeBody()
{
    if (pending() - fRead < fBodyLength)
        return std::nullopt;
    TZulHttpRequest request = std::exchange(fRequest, {});
    request.Body = fBuffer.mid(fStart + fRead, fBodyLength);
    fStart += fRead + fBodyLength;
    fRead = 0;
    fSearched = 0;
    fPhase = RequestLine;
    fContinueAsked = false;
    return request;
}

// Records the refusal and lets go of every byte held; the reader takes nothing more. Always
// false, for the callers' "refused" result.
bool TZulHttpRequestReader::refuse(TFault lFault)
{
    const TRefusalAnswer &answer = kRefusals[static_cast<int>(lFault)];
    fRefusal = TZulHttpRefusal{answer.Status, answer.Reason, QString::fromLatin1(answer.Text)};
    fBuffer = QByteArray();
    fStart = 0;
    fRead = 0;
    fSearched = 0;
    fRequest = {};
    fPhase = RequestLine;
    fContinueAsked = false;
    return false;
}

std::optional<QList<QPair<QString, QString>>> ZulHttpDecodeForm(const QByteArray &lEncoded)
{
    QList<QPair<QString, QString>> parameters;
    for (const QByteArrayView piece : lEncoded.split('&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype equals = piece.indexOf('=');
        const std::optional<QString> name = decodeFormPart(equals < 0 ? piece : piece.first(equals));
        const std::optional<QString> value = decodeFormPart(equals < 0 ? QByteArrayView() : piece.sliced(equals + 1));
        if (!name || !value)
            return std::nullopt;
        parameters.append({*name, *value});
    }
    return parameters;
}
