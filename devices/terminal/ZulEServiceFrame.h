// The eService frame: STX, fields separated by FS in the Windows-1250 code page, ETX and an
// LRC byte; the reader that cuts whole frames out of a byte stream, the parsed reply and the
// readable dump of the terminal log. No I/O here.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace ZulEService {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char EOT = 0x04;
constexpr char FS = 0x1C;

// The XOR of every byte of lBytes.
uint8_t Lrc(const QByteArray &lBytes);
// STX, the fields joined by FS as Windows-1250, ETX and the LRC over the body and ETX.
QByteArray Build(const QStringList &lFields);
// The frame as the terminal log shows it: bytes 33 to 126 as they are, STX, ETX, EOT, ENQ,
// ACK, TAB, NAK, SYN and FS as their names between blanks, every other byte "$", two
// upper-case hexadecimal digits and a blank.
QString Dump(const QByteArray &lBytes);
// lText holds a byte that would end or split a frame: STX, ETX, EOT or FS.
bool HasControlByte(const QString &lText);

// One reply frame cut from the stream: what it holds and whether it is sound.
struct Reply
{
    bool startsWithStx = false;
    bool lrcOk = false;
    // The body up to ETX split at FS (empty fields kept, an empty rest after the last FS
    // dropped), decoded from Windows-1250.
    QStringList fields;

    // Parses one frame as ReplyReader::take gives it.
    static Reply Parse(const QByteArray &lFrame);
};

// Collects the bytes of a stream, however they are split, and hands out each frame that
// is whole: everything up to and including the first ETX and the LRC byte after it.
class ReplyReader
{
public:
    void add(const QByteArray &lBytes) { fBuffer += lBytes; }
    // The next whole frame, removed from the buffer; none while no ETX and LRC are there.
    std::optional<QByteArray> take();

private:
    QByteArray fBuffer;
};

} // namespace ZulEService
