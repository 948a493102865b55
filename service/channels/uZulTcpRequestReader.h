// TZulTcpRequestReader, the TCP command server's reading of one connection's bytes: the
// first byte of each request decides what it is (a command line, a raw printer frame, a
// telnet negotiation, a byte no rule accepts), and a request larger than the bound is
// refused before it can fill the memory.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <optional>

struct TZulTcpRequest
{
    enum TKind
    {
        Line,      // a command line: Text, Framing
        RawFrame,  // bytes for the fiscal printer as they came: Bytes
        Telnet,    // a negotiation, only logged: Text
        Rejected,  // a byte no rule accepts: Bytes holds it
    };
    // How the server's own answers to a line are framed: with the byte 0x01 first, or as
    // the plain text.
    enum TFraming : uint8_t
    {
        Marked = 0,
        Plain = 1,
    };

    TKind Kind = Line;
    QString Text;
    QByteArray Bytes;
    TFraming Framing = Marked;
};

class TZulTcpRequestReader
{
public:
    // lMaxRequest bounds the bytes one request may take, its line end included.
    explicit TZulTcpRequestReader(qsizetype lMaxRequest) : fMaxRequest(lMaxRequest) {}

    // Adds bytes that came from the connection.
    void Append(const QByteArray &lBytes);
    // Adds what lDevice has, up to lMaxBytes, read straight into the buffer.
    void AppendFrom(QIODevice &lDevice, qint64 lMaxBytes);
    // The next complete request, its bytes consumed; none while the request at the front is
    // incomplete (or nothing is buffered). CR and LF bytes between requests are skipped.
    //
    // Lines are read to LF (a CR before it dropped) as UTF-8 with "^13^" and "^10^" turned
    // into CR and LF: after 0x01 (marked, without the 0x01), after "#", or after one of
    // "!", "$", "0".."9", "@", "A".."Z", "_", "a".."z" (plain, that byte kept). Raw frames:
    // STX to the next ETX; ESC to the first ESC "\" after it; ENQ, BEL, DLE and CAN alone.
    // Telnet: IAC with its command and option bytes (a sub-negotiation skipped by its
    // count), or a bare command byte F0 to F9. Any other byte is rejected alone.
    [[nodiscard]] std::optional<TZulTcpRequest> Next();
    // Whether the request at the front has outgrown the bound, however its bytes came: whole
    // in one piece or still incomplete. Next gives nothing from then on, and the connection is
    // to be cut off.
    bool Overflow() const { return fOverflow; }
    // The bytes held.
    qsizetype Buffered() const { return pending(); }

private:
    qsizetype pending() const { return fBuffer.size() - fStart; }
    void compact();
    [[nodiscard]] std::optional<TZulTcpRequest> line(TZulTcpRequest::TFraming lFraming, qsizetype lSkip);
    [[nodiscard]] std::optional<TZulTcpRequest> frameTo(qsizetype lEnd);
    [[nodiscard]] std::optional<TZulTcpRequest> escapeFrame();
    [[nodiscard]] std::optional<TZulTcpRequest> telnet();
    qsizetype find(QByteArrayView lNeedle, qsizetype lFrom);
    TZulTcpRequest consume(TZulTcpRequest lRequest, qsizetype lBytes);

    qsizetype fMaxRequest;
    QByteArray fBuffer;
    qsizetype fStart = 0;     // the first byte not consumed
    qsizetype fSearched = 0;  // bytes of the front request already searched for its end
    bool fOverflow = false;
};
