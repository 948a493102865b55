// The Posnet frame byte for byte: the checksum, commands built from text in Windows-1250,
// the log dump, and replies checked and split into their fields.
#include "devices/fiscal/posnet/ZulPosnetFrame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Bytes as hexadecimal text so that a failure shows which byte differs.
std::string hex(QByteArrayView bytes)
{
    return bytes.toByteArray().toHex(' ').toUpper().toStdString();
}

TEST(ZulPosnetFrame, ComputesCrc16Xmodem)
{
    struct Case
    {
        const char *bytes;
        uint16_t crc;
    };
    const Case cases[] = {
        {"", 0x0000},
        {"123456789", 0x31C3},
        {"sid\t", 0x8A94},
        {"trline\tna\xAF\xF3\xB3w g\xEA\x9C\tvt0\tpr1230\til2\t", 0x35F5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulPosnetFrame::Crc16(QByteArrayView(c.bytes)), c.crc) << c.bytes;
}

TEST(ZulPosnetFrame, WritesChecksumAsFourUpperCaseDigitsWithLeadingZeros)
{
    struct Case
    {
        const char *body;
        const char *field;
    };
    const Case cases[] = {
        {"sid\t", "#8A94"},
        {"ERR\t?x\t", "#0414"},
        {"q84\t", "#00BD"},
        {"", "#0000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulPosnetFrame::calcCRC(QByteArrayView(c.body)), QByteArray(c.field)) << c.body;
}

TEST(ZulPosnetFrame, FramesReadyBodyAndAddsMissingTab)
{
    struct Case
    {
        const char *body;
        const char *frame;
    };
    const Case cases[] = {
        {"sid\t", "\x02sid\t#8A94\x03"},
        {"sid", "\x02sid\t#8A94\x03"},
        {"", ""},
        {"trline\tna\xAF\xF3\xB3w g\xEA\x9C\tvt0", "\x02trline\tna\xAF\xF3\xB3w g\xEA\x9C\tvt0\t#9262\x03"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hex(TZulPosnetFrame::Frame(QByteArrayView(c.body))), hex(QByteArrayView(c.frame))) << c.body;
}

TEST(ZulPosnetFrame, ChecksumCoversEveryByteOfLongBody)
{
    const QByteArray body = QByteArray(299, 'a') + '\t';
    const QByteArray frame = TZulPosnetFrame::Frame(body);
    ASSERT_EQ(frame.size(), 1 + 300 + 5 + 1);
    EXPECT_EQ(frame.right(6), QByteArray("#9A80\x03"));
}

TEST(ZulPosnetCommand, BuildsFramesFromTextInWindows1250)
{
    struct Case
    {
        const char *name;
        TZulPosnetCommand command;
        const char *frame;
    };
    Case cases[] = {
        {"bare query", TZulPosnetCommand(u"sid"), "\x02sid\t#8A94\x03"},
        {"Polish letters", TZulPosnetCommand(u"trline").add("na", u"Żółw gęś").add("vt", u"0").add("pr", u"1230").add("il", u"2"),
         "\x02trline\tna\xAF\xF3\xB3w g\xEA\x9C\tvt0\tpr1230\til2\t#35F5\x03"},
        {"line feed kept", TZulPosnetCommand(u"hdrset").add("tx", u"Linia 1\nLinia 2"),
         "\x02hdrset\ttxLinia 1\nLinia 2\t#2B91\x03"},
        {"character outside the code page", TZulPosnetCommand(u"x").add("na", u"Ж"), "\x02x\tna?\t#33F3\x03"},
    };
    for (Case &c : cases)
        EXPECT_EQ(hex(c.command.frame()), hex(QByteArrayView(c.frame))) << c.name;
}

TEST(ZulPosnetCommand, TurnsFrameBytesInsideValuesIntoSpaces)
{
    // A TAB in a product name must not smuggle in a field of its own ("vt" here), nor an
    // STX or ETX cut the frame.
    TZulPosnetCommand command(u"trline");
    command.add("na", u"A\tB").add("vt", u"X\x02Y\x03Z");
    EXPECT_EQ(hex(command.frame()), hex("\x02trline\tnaA B\tvtX Y Z\t#26EC\x03"));
}

TEST(ZulPosnetCommand, StaysUsableAfterFrame)
{
    TZulPosnetCommand command(u"trline");
    command.add("na", u"Żółw gęś");
    EXPECT_EQ(hex(command.frame()), hex("\x02trline\tna\xAF\xF3\xB3w g\xEA\x9C\t#FB99\x03"));
    command.add("vt", u"0");
    EXPECT_EQ(hex(command.frame()), hex("\x02trline\tna\xAF\xF3\xB3w g\xEA\x9C\tvt0\t#9262\x03"));
}

TEST(ZulPosnetFrame, DumpsBytesForTheDeviceLog)
{
    struct Case
    {
        const char *bytes;
        const char16_t *log;
    };
    const Case cases[] = {
        {"\x02sid\t#8A94\x03", u" STX sid TAB #8A94 ETX "},
        {"a b\nc", u"a$20 b$0A c"},
        {"\xB3\x7F\x01~!", u"$B3 $7F $01 ~!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulPosnetFrame::frameToLog(QByteArrayView(c.bytes)), QString::fromUtf16(c.log)) << c.bytes;
}

TEST(ZulPosnetFrame, ConvertsTextAndDeviceBytesInWindows1250)
{
    const QByteArray bytes("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1 \xAF\xD3\xA3\xC6");
    EXPECT_EQ(hex(TZulPosnetFrame::ToDevice(u"Zażółć gęślą jaźń ŻÓŁĆ")), hex(bytes));
    EXPECT_EQ(TZulPosnetFrame::FromDevice(bytes), QString::fromUtf16(u"Zażółć gęślą jaźń ŻÓŁĆ"));
}

TEST(ZulPosnetFrame, SplitsSeveralFramesAndDropsWhatLiesOutside)
{
    struct Case
    {
        const char *name;
        const char *bytes;
        QList<QByteArray> frames;
    };
    const Case cases[] = {
        {"noise before a frame", "xy\x02sid\t#8A94\x03", {"\x02sid\t#8A94\x03"}},
        {"two frames", "\x02sid\t#8A94\x03\x02trinit\t#911D\x03", {"\x02sid\t#8A94\x03", "\x02trinit\t#911D\x03"}},
        {"frame cut by the next", "\x02sc\x02sid\t#8A94\x03", {"\x02sid\t#8A94\x03"}},
        {"unfinished frame at the end", "\x02sid\t#8A94\x03\x02scnt\trd1", {"\x02sid\t#8A94\x03"}},
        {"ETX without STX", "sid\t#8A94\x03", {}},
    };
    for (const Case &c : cases) {
        QList<QByteArray> frames;
        for (const QByteArrayView frame : TZulPosnetFrame::SplitFrames(QByteArrayView(c.bytes)))
            frames.append(frame.toByteArray());
        EXPECT_EQ(frames, c.frames) << c.name;
    }
}

TEST(ZulPosnetReply, ParsesRepliesAndRefusals)
{
    using S = TZulPosnetReplyStatus;
    struct Case
    {
        const char *name;
        const char *reply;
        S status;
        int32_t code;
        QStringList entries;
    };
    const Case cases[] = {
        {"fields", "\x02sid\tnmPosnet\tvr1.0\t#4BB8\x03", S::Ok, 0, {"sid", "nmPosnet", "vr1.0"}},
        {"bare acknowledgement", "\x02trinit\t#911D\x03", S::Ok, 0, {"trinit"}},
        {"no leading STX", "sid\tnmPosnet\tvr1.0\t#4BB8\x03", S::Ok, 0, {"sid", "nmPosnet", "vr1.0"}},
        {"lower-case checksum digits", "\x02sid\t#8a94\x03", S::Ok, 0, {"sid"}},
        {"empty field kept", "\x02x\t\tab\t#43EF\x03", S::Ok, 0, {"x", "", "ab"}},
        {"Polish letters and a line feed", "\x02hdrget\ttxSklep \xAF\xF3\xB3w\nul. \xA3\xB9kowa\t#D1E7\x03", S::Ok, 0,
         {"hdrget", QString::fromUtf16(u"txSklep Żółw\nul. Łąkowa")}},
        {"ERR with a code", "\x02" "ERR\t?5\t#7F84\x03", S::Refused, 5, {}},
        {"ERR without a field", "\x02" "ERR\t#1B83\x03", S::Refused, 255, {}},
        {"ERR with a letter for a code", "\x02" "ERR\t?x\t#0414\x03", S::Refused, 255, {}},
        {"ERR with code zero", "\x02" "ERR\t?0\t#8071\x03", S::Refused, 255, {}},
        {"ERR with a negative code", "\x02" "ERR\t?-3\t#9ACD\x03", S::Refused, 255, {}},
        {"ERR with an overlong code", "\x02" "ERR\t?12345678901\t#5441\x03", S::Refused, 255, {}},
        {"echo with a code", "\x02trline\t?2100\t#59BA\x03", S::Refused, 2100, {}},
        {"echo with a bare question mark", "\x02sprn\t?\t#A1E1\x03", S::Refused, 255, {}},
        {"seven bytes", "\x02sid\t#\x03", S::NoReply, 9988, {}},
        {"no ETX", "\x02sid\t#8A94", S::NoReply, 9988, {}},
        {"nothing", "", S::NoReply, 9988, {}},
        {"no checksum", "\x02sid\tnmPosnet\t\x03", S::NoChecksum, 0, {}},
        {"bad checksum", "\x02sid\tnmPosnet\tvr1.0\t#4BB9\x03", S::BadChecksum, 9988, {}},
        {"checksum not hexadecimal", "\x02sid\t#8G94\x03", S::BadChecksum, 9988, {}},
    };
    for (const Case &c : cases) {
        const TZulPosnetReply reply = TZulPosnetReply::Parse(QByteArrayView(c.reply));
        EXPECT_EQ(reply.status(), c.status) << c.name;
        EXPECT_EQ(reply.ok(), c.status == S::Ok) << c.name;
        EXPECT_EQ(reply.errorCode(), c.code) << c.name;
        EXPECT_EQ(reply.entries(), c.entries) << c.name;
    }
}

TEST(ZulPosnetReply, GivesBodyTextOnlyWhenReplyHasFields)
{
    EXPECT_EQ(TZulPosnetReply::Parse("\x02sid\tnmPosnet\tvr1.0\t#4BB8\x03").text(), u"sid\tnmPosnet\tvr1.0\t");
    EXPECT_EQ(TZulPosnetReply::Parse("\x02trinit\t#911D\x03").text(), QString());
    EXPECT_EQ(TZulPosnetReply::Parse("\x02" "ERR\t?5\t#7F84\x03").text(), QString());
}

TEST(ZulPosnetReply, ReadsFieldsByTag)
{
    const TZulPosnetReply reply = TZulPosnetReply::Parse("\x02sid\tnmXYZ\tvr1.0\tnmDUP\t#4F72\x03");
    ASSERT_TRUE(reply.ok());
    struct Case
    {
        const char16_t *tag;
        const char16_t *defaultValue;
        const char16_t *value;
    };
    const Case cases[] = {
        {u"nm", u"", u"XYZ"},     // the first field with the tag wins
        {u" vr ", u"", u"1.0"},   // the tag is trimmed
        {u"", u"", u"sid"},       // no tag: the echoed mnemonic
        {u"  ", u"", u"sid"},
        {u"zz", u"", u""},
        {u"zz", u"none", u"none"},
        {u"NM", u"none", u"none"}, // case matters
        {u"si", u"none", u"none"}, // the mnemonic is not a field
    };
    for (const Case &c : cases)
        EXPECT_EQ(reply.resultParam(QStringView(c.tag), QString::fromUtf16(c.defaultValue)), QString::fromUtf16(c.value))
            << QString::fromUtf16(c.tag).toStdString();
    EXPECT_EQ(reply.mnemonic(), u"sid");
    EXPECT_EQ(reply.entry(3), u"nmDUP");
    EXPECT_EQ(reply.entry(4), QString());
}

TEST(ZulPosnetReply, FailedReplyAnswersDefaults)
{
    const TZulPosnetReply refused = TZulPosnetReply::Parse("\x02" "ERR\t?5\t#7F84\x03");
    EXPECT_EQ(refused.resultParam(u"", QStringLiteral("d")), u"d");
    EXPECT_EQ(refused.mnemonic(), QString());
    const TZulPosnetReply fresh;
    EXPECT_EQ(fresh.status(), TZulPosnetReplyStatus::NotParsed);
    EXPECT_EQ(fresh.errorCode(), 0);
    EXPECT_EQ(fresh.resultParam(u"nm", QStringLiteral("d")), u"d");
}

} // namespace
