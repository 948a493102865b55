// TZulThermalFrame: the Thermal frame (ESC "P", body, optional checksum, ESC "\"), the reading
// of a reply frame, and the device-log forms of frames and of the ENQ and DLE status bytes.
#pragma once

#include "core/ZulCodePages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>

class TZulThermalFrame
{
public:
    TZulThermalFrame() = delete;

    static constexpr char ENQ = 0x05;
    static constexpr char BEL = 0x07;
    static constexpr char CR = 0x0D;
    static constexpr char DLE = 0x10;
    static constexpr char CAN = 0x18;
    static constexpr char ESC = 0x1B;

    // 0xFF XORed with every byte of the body.
    static uint8_t Checksum(QByteArrayView lBody);
    // ESC "P" + lBody [+ its checksum as two upper-case hexadecimal digits] + ESC "\".
    static QByteArray Frame(QByteArrayView lBody, bool lWithChecksum);
    // The body text in lPage, converted once for the whole frame; the only place the driver's
    // texts meet the code page, with Decode.
    static QByteArray Encode(QStringView lBody, TZulCodePage lPage);
    // The text of reply bytes (the data of a reply frame, or a raw reply) in lPage.
    static QString Decode(QByteArrayView lBytes, TZulCodePage lPage);
    // A text field of a body: CR and LF, which would start a new field, become blanks.
    static QString Field(const QString &lText);
    // lBytes hold a whole frame: more than 4 bytes ending in ESC "\".
    static bool Complete(QByteArrayView lBytes);
    // The body of a whole frame: the bytes between ESC "P" and ESC "\" (lFrame itself when
    // it is no frame).
    static QByteArrayView BodyOf(QByteArrayView lFrame);
    // The command of a body ("#s", "$h"): the "#" or "$" and the letter after the numeric
    // parameters; empty when the body has none.
    static QByteArrayView CommandOf(QByteArrayView lBody);
    // The command of lBody has a reply: the status, clock, header, version, error number and
    // item queries ("#s", "#c", "#g", "#u", "#v", "#n", "$g").
    static bool Answered(QByteArrayView lBody);

    // The data of a reply frame: the markers removed, then everything up to and including
    // the first "#" and the letter after it (without a "#", the first "$" and its letter; with
    // neither, the first byte). A checksum at the end stays. False for bytes that do not
    // begin with ESC "P" and end with ESC "\".
    static bool ParseReply(QByteArrayView lReply, QByteArray &lData);

    // The log form of bytes: 33 to 126 as they are, the control bytes by name (" ESC "),
    // every other byte as "$", two hexadecimal digits and a blank.
    static QString Printable(QByteArrayView lBytes);
    // The log line of a status byte: "->", the byte, " [", its eight bits, "]: " and its
    // flags, "TRF(0),PAR(0),CMD(1),FSK(0)" after ENQ, "ERR(0),PEAKK(0),ONL(1)" after DLE.
    static QString StatusLine(uint8_t lStatus, bool lEnq);
};
