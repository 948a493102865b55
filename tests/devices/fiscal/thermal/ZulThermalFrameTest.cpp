// The Thermal frame: checksum, framing in one code page, the reading of replies, the commands
// that have a reply, and the device-log forms of frames and status bytes.
#include "devices/fiscal/thermal/ZulThermalFrame.h"

#include <gtest/gtest.h>

namespace {

using Frame = TZulThermalFrame;

TEST(ZulThermalFrame, FramesTheBodyWithAndWithoutItsChecksum)
{
    EXPECT_EQ(Frame::Checksum("#v"), 0xAA);
    EXPECT_EQ(Frame::Frame("#v", true), QByteArray("\x1bP#vAA\x1b\\"));
    EXPECT_EQ(Frame::Frame("#v", false), QByteArray("\x1bP#v\x1b\\"));
    // 0xFF ^ 0x31 ^ 0x23 ^ 0x6C = 0x81
    EXPECT_EQ(Frame::Frame("1#l", true), QByteArray("\x1bP1#l81\x1b\\"));
    // The checksum covers the bytes as they go out: Mazovia ł (0x92) and ó (0xA2).
    const QByteArray body = Frame::Encode(QString::fromUtf8("1$lłó\r"), TZulCodePage::Mazovia);
    EXPECT_EQ(body, QByteArray("1$l\x92\xA2\r"));
    // 0xFF ^ 0x31 ^ 0x24 ^ 0x6C ^ 0x92 ^ 0xA2 ^ 0x0D = 0xBB
    EXPECT_EQ(Frame::Frame(body, true), QByteArray("\x1bP1$l\x92\xA2\rBB\x1b\\"));
}

TEST(ZulThermalFrame, EncodesTheWholeBodyInOneCodePage)
{
    const QString body = QString::fromUtf8("1$lŻółć ąę\r1\rA/1.00/1.00/");
    EXPECT_EQ(Frame::Encode(body, TZulCodePage::Mazovia), QByteArray("1$l\xA1\xA2\x92\x8D \x86\x91\r1\rA/1.00/1.00/"));
    EXPECT_EQ(Frame::Encode(body, TZulCodePage::Windows1250),
              QByteArray("1$l\xAF\xF3\xB3\xE6 \xB9\xEA\r1\rA/1.00/1.00/"));
}

TEST(ZulThermalFrame, DecodesAReplyInItsCodePage)
{
    EXPECT_EQ(Frame::Decode(QByteArray("1#u\xA1\xA2\x92\x8D \x86\x91\r"), TZulCodePage::Mazovia),
              QString::fromUtf8("1#uŻółć ąę\r"));
    EXPECT_EQ(Frame::Decode(QByteArray("\xAF\xF3\xB3\xE6 \xB9\xEA"), TZulCodePage::Windows1250),
              QString::fromUtf8("Żółć ąę"));
}

TEST(ZulThermalFrame, ATextFieldCannotStartANewField)
{
    EXPECT_EQ(Frame::Field(QStringLiteral("Mleko\r1\rA/0.01/0.01/\r\nX")), QStringLiteral("Mleko 1 A/0.01/0.01/  X"));
}

TEST(ZulThermalFrame, ReadsTheDataOfAReply)
{
    struct Case
    {
        QByteArray reply;
        bool ok;
        QByteArray data;
    };
    const Case cases[] = {
        {"\x1bP1#X12;5\x1b\\", true, "12;5"},
        {"\x1bP1#X12;5", false, ""},               // no end marker
        {"P1#X12;5\x1b\\", false, ""},             // no start marker
        {"", false, ""},
        {"\x1bP1$g1/\x1b\\", true, "1/"},          // no "#": up to the "$" and its letter
        {"\x1bPabc\x1b\\", true, "bc"},           // neither: the first byte goes
        {"\x1bP#nFF12\x1b\\", true, "FF12"},       // a checksum stays with the data
        {"\x1bP#v\x1b\\", true, ""},
    };
    for (const Case &c : cases) {
        QByteArray data = "stale";
        EXPECT_EQ(Frame::ParseReply(c.reply, data), c.ok) << c.reply.toStdString();
        EXPECT_EQ(data, c.data) << c.reply.toStdString();
    }
}

TEST(ZulThermalFrame, JudgesTheAnswerByTheCommandNotByTheFieldText)
{
    struct Case
    {
        const char *body;
        bool answered;
    };
    const Case cases[] = {
        {"23#s", true},   {"1#c", true},  {"#u", true},   {"#v", true},     {"#n", true},
        {"$gChleb\rA/", true}, {"50#s", true}, {"#g", true},
        {"1$lKawa #s\r1\rA/1.00/1.00/", false}, // "#s" inside a name is no query
        {"0$fNagłówek #c", false},
        {"1#l", false},   {"0;0;0$e", false}, {"", false}, {"12;5", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Frame::Answered(c.body), c.answered) << c.body;
    EXPECT_EQ(Frame::BodyOf("\x1bP23#s\x1b\\"), QByteArrayView("23#s"));
}

TEST(ZulThermalFrame, WritesPrintableLogForms)
{
    EXPECT_EQ(Frame::Printable("\x1bP1#X1 2\x05\x07\r\x10\x18\x92\x7f\x1b\\"),
              QStringLiteral(" ESC P1#X1$20 2 ENQ  BEL  CR  DLE  CAN $92 $7F  ESC \\"));
    EXPECT_EQ(Frame::StatusLine(0x64, true), QStringLiteral("->d [01100100]: TRF(0),PAR(0),CMD(1),FSK(0)"));
    EXPECT_EQ(Frame::StatusLine(0x74, false), QStringLiteral("->t [01110100]: ERR(0),PEAKK(0),ONL(1)"));
    EXPECT_EQ(Frame::StatusLine(0x6B, true), QStringLiteral("->k [01101011]: TRF(1),PAR(1),CMD(0),FSK(1)"));
}

} // namespace
