// TZulHttpRequestReader, the HTTP command server's reading of one connection's bytes into
// HTTP/1.x requests: the request line, the header fields and a body of the length
// Content-Length gives. Every part is bounded, so a client can neither fill the memory nor
// hold a half-read request past the bound; a request the reader cannot take is refused with
// the status to answer, and the connection ends after that answer.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <optional>

struct TZulHttpRequest
{
    QByteArray Method;   // as sent: "GET", "POST", ...
    QByteArray Target;   // the request target as sent
    QByteArray Path;     // the target up to "?"
    QByteArray Query;    // the target after the first "?"; empty without one
    QByteArray Version;  // "HTTP/1.1" or "HTTP/1.0"
    // The header fields in the order they came, names in lower case, values without the
    // blanks around them.
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;
    // Whether the connection stays open after the answer: HTTP/1.1 unless "Connection:
    // close", HTTP/1.0 only with "Connection: keep-alive".
    bool KeepAlive = true;

    // The value of the first field named lName (lower case); empty when there is none.
    QByteArray Header(const QByteArray &lName) const;
};

// A request the reader refuses: the status and reason phrase to answer, and a text for the
// answer's error object.
struct TZulHttpRefusal
{
    int Status = 400;
    QByteArray Reason;  // "Bad Request", "Payload Too Large", ...
    QString Text;       // "Bad request line", "Request body too large", ...
};

class TZulHttpRequestReader
{
public:
    struct TLimits
    {
        qsizetype MaxRequestLine = 0;  // the request line, its CR LF included
        qsizetype MaxHeaders = 0;      // every header line together, the empty line included
        qsizetype MaxBody = 0;         // the body as Content-Length gives it
    };

    explicit TZulHttpRequestReader(const TLimits &lLimits) : fLimits(lLimits) {}

    // Adds bytes that came from the connection. Nothing once a request was refused.
    void Append(const QByteArray &lBytes);
    // The next complete request, its bytes consumed; none while the request at the front is
    // incomplete, or once one was refused. Empty lines before a request line are skipped.
    //
    // Refused, with the status: a request line that is not "method SP target SP
    // HTTP/1.x" (400), longer than MaxRequestLine (414); a header line without ":" or with
    // a name that is not a token (400), the headers longer than MaxHeaders (431); a
    // Content-Length that is not a decimal number or given twice with different values
    // (400), above MaxBody (413, refused as soon as the header is read, before the body
    // comes); a Transfer-Encoding other than "identity" (411); a version other than 1.0 or
    // 1.1 (505).
    [[nodiscard]] std::optional<TZulHttpRequest> Next();
    // The refusal, once the front request was refused.
    const std::optional<TZulHttpRefusal> &Refusal() const { return fRefusal; }
    // True once per request, when its header fields are read, it asks for "Expect:
    // 100-continue" and its body is still to come within the bound: the server answers
    // "100 Continue" so that the client sends the body.
    [[nodiscard]] bool TakeContinue();
    // The bytes held that no complete request took.
    qsizetype Buffered() const;

private:
    // What the front request waits for.
    enum TPhase
    {
        RequestLine,
        HeaderLines,
        Body,
    };
    enum class TFault;

    qsizetype pending() const { return fBuffer.size() - fStart; }
    qsizetype findLineEnd();
    QByteArrayView takeLine(qsizetype lLength);
    void refuseUnendedLineOverBound();
    [[nodiscard]] bool readRequestLine(qsizetype lLength);
    [[nodiscard]] bool readHeaderLine(qsizetype lLength);
    [[nodiscard]] bool endHeaders();
    [[nodiscard]] std::optional<TZulHttpRequest> takeBody();
    bool refuse(TFault lFault);

    TLimits fLimits;
    std::optional<TZulHttpRefusal> fRefusal;
    QByteArray fBuffer;
    qsizetype fStart = 0;         // the first byte of the front request
    qsizetype fRead = 0;          // bytes of the front request read into fRequest, after fStart
    qsizetype fSearched = 0;      // bytes after fRead already searched for a line end
    qsizetype fHeadersStart = 0;  // where the header lines start, after fStart
    TPhase fPhase = RequestLine;
    TZulHttpRequest fRequest;     // the front request as far as it is read
    qsizetype fBodyLength = 0;
    bool fContinueAsked = false;  // its "Expect: 100-continue" not yet taken
};

// The parameters of a query or of a form-encoded body ("a=1&b=x+y&c=%C5%BC"): "&" splits
// them, the first "=" splits name from value ("a" alone is "a" with an empty value), "+" is a
// blank and "%XX" a byte; the bytes are read as UTF-8. Names keep their case (callers
// compare them without regard to case). None when a "%" is not followed by two hex digits or
// the decoded bytes are not UTF-8.
std::optional<QList<QPair<QString, QString>>> ZulHttpDecodeForm(const QByteArray &lEncoded);
