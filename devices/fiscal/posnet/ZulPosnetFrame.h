// The Posnet frame without I/O: commands are built from text into Windows-1250 frames
// (STX, body, "#" and the CRC-16/XMODEM of the body, ETX) and replies are checked and split
// into their fields. The device's code page is applied here and nowhere else.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <cstdint>
#include <functional>

// The framing bytes and the checksum, shared by commands and replies.
class TZulPosnetFrame
{
public:
    TZulPosnetFrame() = delete;

    static constexpr char STX = '\x02';
    static constexpr char ETX = '\x03';
    static constexpr char TAB = '\t';

    // The CRC-16/XMODEM of the bytes: polynomial 0x1021, start value 0, no reflection, no final
    // XOR. Never fails; an empty input gives 0.
    static uint16_t Crc16(QByteArrayView lBytes) noexcept;

    // The checksum field of a body: "#" and the four upper-case hexadecimal digits of Crc16.
    static QByteArray calcCRC(QByteArrayView lBody);

    // The frame around a ready body of device bytes, sent as given: STX, the body, a TAB when
    // the body does not end with one, calcCRC, ETX. An empty body gives an empty frame: there
    // is nothing to send.
    static QByteArray Frame(QByteArrayView lBody);

    // The printable dump of bytes for the device log: bytes 33 to 126 as themselves, STX, ETX
    // and TAB as " STX ", " ETX ", " TAB ", every other byte as "$", two upper-case hexadecimal
    // digits and a space.
    static QString frameToLog(QByteArrayView lBytes);

    // Text to device bytes (Windows-1250) for a body passed through raw, and back for a raw
    // reply. A character Windows-1250 lacks becomes "?"; every byte decodes to one character.
    static QByteArray ToDevice(QStringView lText);
    static QString FromDevice(QByteArrayView lBytes);

    // The complete frames in bytes read from a device, in order, each from an STX to the
    // next ETX, both included. Bytes outside a frame (line noise before an STX, a frame cut
    // short by a later STX or by the end of the bytes) are left out. The views point into
    // lBytes and live as long as it does.
    static QList<QByteArrayView> SplitFrames(QByteArrayView lBytes);
};

// A command being built: the mnemonic, then the fields in the order added. Text is kept as
// text until frame() encodes it for the device.
class TZulPosnetCommand
{
public:
    // Starts the command with its mnemonic ("sid", "trline").
    explicit TZulPosnetCommand(QStringView lMnemonic);

    // Appends a field: its tag (two letters, as the command defines them) and its value.
    // A TAB, STX or ETX in the value becomes a space: it would otherwise end the field or the
    // frame early and let part of the value pose as a field of its own. Line feeds stay (some
    // fields take several lines). Returns the command for chaining.
    TZulPosnetCommand &add(const char *lTag, QStringView lValue);

    // The printer's letters for a text of one line: the code page the driver is set to
    // (Mazovia, ISO 8859-2, no Polish letters), or the text itself.
    using TToCodePage = std::function<QString(const QString &)>;

    // The whole frame in Windows-1250: STX, mnemonic, TAB, each field and TAB, "#", the four
    // hexadecimal digits of the checksum, ETX. lToCodePage, when given, is applied first to
    // each line of the command's text (the line breaks stay): the one place a driver's text
    // reaches its code page. A character Windows-1250 lacks goes as "?". The command stays
    // usable: more fields may follow and frame() be asked again.
    [[nodiscard]] QByteArray frame(const TToCodePage &lToCodePage = {});

private:
    void appendClean(QStringView lText);

    QString fText; // STX, mnemonic, TAB and the fields so far
};

// How a reply fared in TZulPosnetReply::Parse.
enum class TZulPosnetReplyStatus
{
    NotParsed,   // nothing parsed yet
    Ok,          // a valid reply that is not a refusal
    NoReply,     // shorter than 8 bytes or not ended by ETX: code 9988
    NoChecksum,  // no "#" five bytes before the ETX: a failure that carries no code
    BadChecksum, // the checksum does not match the body: code 9988, as for a cut reply
    Refused,     // "ERR", or a first field "?n": the device's code n, 255 without a number
};

// A device reply split into its entries: entry 0 the echoed mnemonic, then one entry per
// field as received (tag and value together).
class TZulPosnetReply
{
public:
    // The code of a reply that is missing, cut or corrupted ("Brak odpowiedzi z drukarki").
    static constexpr int32_t NoReplyCode = 9988;
    // The code of a refusal that carries no usable number.
    static constexpr int32_t RefusalWithoutCode = 255;

    TZulPosnetReply() = default;

    // Checks and splits a reply frame (an STX in front is optional). Never throws; the result
    // tells how the reply fared. Only an Ok reply keeps entries; every failure has none.
    static TZulPosnetReply Parse(QByteArrayView lReply);

    TZulPosnetReplyStatus status() const noexcept { return fStatus; }
    bool ok() const noexcept { return fStatus == TZulPosnetReplyStatus::Ok; }

    // The error code the reply gives: 0 for Ok, NotParsed and NoChecksum; NoReplyCode for
    // NoReply and BadChecksum; the device's code, or RefusalWithoutCode, for Refused.
    int32_t errorCode() const noexcept { return fErrorCode; }

    // The entries: their number, one by index (empty outside 0..count()-1), all of them.
    qsizetype count() const noexcept { return fEntries.size(); }
    QString entry(qsizetype lIndex) const;
    QStringList entries() const;

    // Entry 0, the mnemonic the device echoed; empty without entries.
    QString mnemonic() const { return entry(0); }

    // The reply's body text (mnemonic, TABs and fields, without STX, checksum and ETX) when
    // it is Ok and has at least one field; empty otherwise, as for a bare acknowledgement.
    QString text() const;

    // resultParam: lDefault without entries; the mnemonic for a tag that is empty once
    // trimmed; else the value (from the third character on) of the first field whose first
    // two characters equal the tag, case included; lDefault when no field matches.
    QString resultParam(QStringView lTag, const QString &lDefault = QString()) const;

private:
    struct Span
    {
        qsizetype start;
        qsizetype length;
    };

    void fail(TZulPosnetReplyStatus lStatus, int32_t lCode);
    void refuse(qsizetype lCodeEntry);
    void split();

    TZulPosnetReplyStatus fStatus = TZulPosnetReplyStatus::NotParsed;
    int32_t fErrorCode = 0;
    QString fText; // the decoded body
    QVarLengthArray<Span, 16> fEntries;
};
