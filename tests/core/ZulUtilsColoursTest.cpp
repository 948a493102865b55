#include "core/ZulError.h"
#include "core/ZulUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(ZulColours, StrToColorReadsEveryFormOfColourText)
{
    struct Case { const char *text; uint32_t expected; };
    const Case cases[] = {
        {"", 0xFF0000FFu},
        {"#80FF0000", 0x80FF0000u},   // #AARRGGBB: alpha colour
        {"$80ff0000", 0x80FF0000u},
        {"#FF336699", 0xFF336699u},
        {"#FF0000", 0x000000FFu},     // #RRGGBB: window colour, red in the low byte
        {"#336699", 0x00996633u},
        {"$336699", 0x00996633u},
        {"00FF00", 0xFF00FF00u},      // RRGGBB: alpha colour, opaque
        {"123456", 0xFF123456u},      // six digits are hex, not decimal
        {"255", 255u},
        {"$FF", 255u},
        {"0x1f", 31u},
        {"-1", 0xFFFFFFFFu},
        {"4294967551", 255u},         // 2^32 + 255: the low 32 bits
        {"$1FFFFFFFFF", 0xFFFFFFFFu},  // ten characters: an integer, not a form
        {"orange", 0xFFFFB900u},
        {"ClOrange", 0xFFFFB900u},
        {"red", 0x000000FFu},         // names get "cl" in front
        {"Aqua", 0x00FFFF00u},
        {"clared", 0x000000FFu},      // "cla" gives way to "cl"
        {"btnface", 0xFF00000Fu},     // a window-system colour
        {"none", 0x1FFFFFFFu},
        {"3ddkshadow", 0xFF000015u},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::StrToColor(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(ZulColours, StrToColorOldClearsTheTopByte)
{
    struct Case { const char *text; int32_t expected; };
    const Case cases[] = {
        {"#FF0000", 0x0000FF},        // the right window colour: red
        {"red", 0x0000FF},
        {"#80FF0000", 0xFF0000},      // alpha forms keep red in bits 16-23
        {"00FF00", 0x00FF00},
        {"orange", 0xFFB900},
        {"btnface", 0x00000F},
        {"", 0x0000FF},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::StrToColorOld(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(ZulColours, TextThatNamesNoColourRaisesWithTheText)
{
    const char *const texts[] = {
        "clBtnFace",      // becomes clclbtnface
        "clRed",
        "nosuchcolour",
        "#12#456",        // a further sign inside the 7-character form
        "$FF$00000",      // ... and inside the 9-character form
        "#1234",
        "12345g",
        "9223372036854775808",  // beyond the 64-bit range
        "$10000000000000000",
        "0x",
        "-",
        "czerwo\u0144",
    };
    for (const char *text : texts) {
        try {
            (void)TZulUtils::StrToColor(QString::fromUtf8(text));
            ADD_FAILURE() << "no error for " << text;
        } catch (const ZulError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(text))) << e.what();
        }
    }
    EXPECT_THROW((void)TZulUtils::StrToColorOld(QStringLiteral("clBtnFace")), ZulError);
}

TEST(ZulColours, ColorToRGBAndRGBToColorUseTheirOwnLayouts)
{
    uint8_t r = 0, g = 0, b = 0, a = 0;
    TZulUtils::ColorToRGB(int32_t(0x00336699), r, g, b);
    EXPECT_EQ(r, 0x99);
    EXPECT_EQ(g, 0x66);
    EXPECT_EQ(b, 0x33);
    EXPECT_EQ(TZulUtils::RGBToColor(uint8_t(0x99), uint8_t(0x66), uint8_t(0x33)), 0x00336699);

    TZulUtils::ColorToRGB(uint32_t(0x80336699u), a, r, g, b);
    EXPECT_EQ(a, 0x80);
    EXPECT_EQ(r, 0x33);
    EXPECT_EQ(g, 0x66);
    EXPECT_EQ(b, 0x99);
    EXPECT_EQ(TZulUtils::RGBToColor(uint8_t(0x80), uint8_t(0x33), uint8_t(0x66), uint8_t(0x99)), 0x80336699u);
}

TEST(ZulColours, ChangeColorLightensAndDarkensWithinTheByteRange)
{
    constexpr int32_t kBtnFace = static_cast<int32_t>(0xFF00000Fu);
    struct Case { int32_t colour; int32_t step; int32_t expected; };
    const Case cases[] = {
        {0x102030, 16, 0x203040},
        {0x102030, -16, 0x001020},
        {0x123456, 300, 0xFFFFFF},    // white
        {0x123456, -300, 0x000000},   // black
        {0x10F0FF, 32, 0x30FFFF},     // each channel held on its own
        {0x123456, std::numeric_limits<int32_t>::max(), 0xFFFFFF},
        {0x123456, std::numeric_limits<int32_t>::min(), 0x000000},
        {kBtnFace, 50, kBtnFace},     // window-system colours stay as they are
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::ChangeColor(c.colour, c.step), c.expected) << std::hex << c.colour << " " << std::dec << c.step;
}

TEST(ZulColours, ChangeAlphaColorKeepsAlpha)
{
    struct Case { uint32_t colour; int32_t step; uint32_t expected; };
    const Case cases[] = {
        {0x80102030u, 16, 0x80203040u},
        {0x80102030u, 300, 0x80FFFFFFu},
        {0x80102030u, -300, 0x80000000u},
        {0xFFFFFFFFu, std::numeric_limits<int32_t>::max(), 0xFFFFFFFFu},
        {0x00000000u, std::numeric_limits<int32_t>::min(), 0x00000000u},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::ChangeAlphaColor(c.colour, c.step), c.expected) << std::hex << c.colour << " " << std::dec << c.step;
}

TEST(ZulColours, ChangeAlphaReplacesOnlyTheAlphaByte)
{
    EXPECT_EQ(TZulUtils::ChangeAlpha(0xFF336699u, 0x80), 0x80336699u);
    EXPECT_EQ(TZulUtils::ChangeAlpha(0x00336699u, 0xFF), 0xFF336699u);
}

TEST(ZulColours, ColorToRGBColorWritesSixLowerCaseHexDigits)
{
    EXPECT_EQ(TZulUtils::ColorToRGBColor(0xFF336699u), QStringLiteral("#336699"));
    EXPECT_EQ(TZulUtils::ColorToRGBColor(0x00ABCDEFu), QStringLiteral("#abcdef"));
    EXPECT_EQ(TZulUtils::ColorToRGBColor(0xFF000001u), QStringLiteral("#000001"));
}

} // namespace
