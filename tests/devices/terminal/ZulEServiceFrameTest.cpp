// The eService frame on its own: the bytes of a request, the LRC, the reader that joins a
// split reply, the parsed fields and the dump the terminal log shows.
#include "devices/terminal/ZulEServiceFrame.h"
#include "devices/terminal/ZulEServiceTexts.h"

#include <gtest/gtest.h>

namespace {

TEST(ZulEServiceFrame, BuildsTheSaleFrameByteForByte)
{
    // LRC over "21" FS "1" FS "1" FS "1234" ETX: 32^31=03, ^1C=1F, ^31=2E, ^1C=32, ^31=03,
    // ^1C=1F, ^31=2E, ^32=1C, ^33=2F, ^34=1B, ^03=18.
    const QByteArray expected = "\x02" "21\x1C" "1\x1C" "1\x1C" "1234\x03\x18";
    EXPECT_EQ(ZulEService::Build({"21", "1", "1", "1234"}).toHex(' '), expected.toHex(' '));
}

TEST(ZulEServiceFrame, PolishLettersGoOutInWindows1250)
{
    // "23" FS "1" FS "S" FS "ł" (B3) ETX: 32^33=01, ^1C=1D, ^31=2C, ^1C=30, ^53=63, ^1C=7F,
    // ^B3=CC, ^03=CF.
    const QByteArray expected = "\x02" "23\x1C" "1\x1C" "S\x1C\xB3\x03\xCF";
    EXPECT_EQ(ZulEService::Build({"23", "1", "S", QString::fromUtf8("ł")}).toHex(' '), expected.toHex(' '));
}

TEST(ZulEServiceFrame, TheDumpNamesControlBytesAndShowsOthersInHex)
{
    EXPECT_EQ(ZulEService::Dump("\x02" "20\x1C" "1"), QStringLiteral(" STX 20 FS 1"));
    EXPECT_EQ(ZulEService::Dump("a b\x07\x03\x04\x15"), QStringLiteral("a$20 b$07  ETX  EOT  NAK "));
}

TEST(ZulEServiceFrame, TheReaderJoinsASplitReplyAndKeepsWhatFollows)
{
    // "20" FS "0" FS "00" ETX: 32^30=02, ^1C=1E, ^30=2E, ^1C=32, ^30=02, ^30=32, ^03=31.
    const QByteArray reply = "\x02" "20\x1C" "0\x1C" "00\x03\x31";
    ZulEService::ReplyReader reader;
    reader.add(reply.left(4));
    EXPECT_FALSE(reader.take());
    reader.add(reply.mid(4, reply.size() - 5));  // up to ETX: the LRC is still missing
    EXPECT_FALSE(reader.take());
    reader.add(reply.right(1) + reply.left(3));
    EXPECT_EQ(reader.take(), reply);
    EXPECT_FALSE(reader.take());
    reader.add(reply.mid(3));
    EXPECT_EQ(reader.take(), reply);
}

TEST(ZulEServiceFrame, ParsingChecksTheStxAndTheLrcAndSplitsTheFields)
{
    const struct Case
    {
        const char *name;
        QByteArray frame;
        bool stx;
        bool lrc;
        QStringList fields;
    } cases[] = {
        {"status reply", QByteArray("\x02" "20\x1C" "0\x1C" "00\x03\x31"), true, true, {"20", "0", "00"}},
        {"bad LRC", QByteArray("\x02" "20\x1C" "0\x1C" "00\x03\x30"), true, false, {"20", "0", "00"}},
        {"no STX", QByteArray("20\x1C" "0\x03\x2D", 6), false, true, {"20", "0"}},
        // "20" FS FS "1" FS ETX: 02, ^1C=1E, ^1C=02, ^31=33, ^1C=2F, ^03=2C.
        {"empty field kept, empty rest dropped", QByteArray("\x02" "20\x1C\x1C" "1\x1C\x03\x2C"), true, true,
         {"20", "", "1"}},
        // "20" ETX: 32^30=02, ^03=01.
        {"only the code", QByteArray("\x02" "20\x03\x01"), true, true, {"20"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ZulEService::Reply reply = ZulEService::Reply::Parse(c.frame);
        EXPECT_EQ(reply.startsWithStx, c.stx);
        EXPECT_EQ(reply.lrcOk, c.lrc);
        EXPECT_EQ(reply.fields, c.fields);
    }
}

TEST(ZulEServiceFrame, ControlBytesAreFoundInTextsToSend)
{
    EXPECT_FALSE(ZulEService::HasControlByte(QString::fromUtf8("Zapłać \\n")));
    for (const char *bad : {"a\x02", "\x03", "\x04x", "1\x1C" "2"})
        EXPECT_TRUE(ZulEService::HasControlByte(QString::fromLatin1(bad))) << bad;
}

TEST(ZulEServiceTexts, StatusAndResultFieldsReadAsHexadecimal)
{
    const struct Case
    {
        const char *field;
        bool end;
        int32_t code;
        const char *text;
    } cases[] = {
        {"0A", false, 10, "Oczekiwanie na kopię"},
        {"10", false, 1499, "Nierozpoznany"},
        {"zz", false, 0, "Gotowy do transakcji"},
        {"19", false, 25, "Oczekiwanie na dane"},
        {"7", true, 7, "Przerwane przez użytkownika"},
        {"1F", true, 1499, "Nierozpoznany"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        const TZulEServiceCoded coded = c.end ? ZulEServiceTexts::EndResult(QString::fromLatin1(c.field))
                                              : ZulEServiceTexts::Status(QString::fromLatin1(c.field));
        EXPECT_EQ(coded.code, c.code);
        EXPECT_EQ(coded.text, QString::fromUtf8(c.text));
    }
}

TEST(ZulEServiceTexts, ErrorTextsEndWithTheCode)
{
    EXPECT_EQ(ZulEServiceTexts::ErrorText(5), QStringLiteral("Try again Kod:5"));
    EXPECT_EQ(ZulEServiceTexts::ErrorText(998), QString::fromUtf8("Niewykryty kod błędu. Kod:998"));
    EXPECT_EQ(ZulEServiceTexts::ErrorText(9986), QString::fromUtf8("Niewykryty kod błędu. Kod:9986"));
    EXPECT_EQ(ZulEServiceTexts::ErrorText(9988), QStringLiteral("Brak odpowiedzi z terminala Kod:9988"));
}

} // namespace
