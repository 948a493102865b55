// The control-byte escapes of raw printer frames and form lines.
#include "service/commands/uZulCommandEscapes.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    QByteArray Text;
    QByteArray Square;  // through the square-bracket table
    QByteArray Brace;   // through the brace table
};

TEST(CommandEscapes, EachTableReplacesItsTenNamesInAnyCaseAndLeavesTheOtherTableAlone)
{
    const Case cases[] = {
        {"[STX]abc[ETX]", QByteArray("\x02" "abc\x03"), "[STX]abc[ETX]"},
        {"{STX}abc{ETX}", "{STX}abc{ETX}", QByteArray("\x02" "abc\x03")},
        {"[stx][Etx][tab][lf][cr][enq][bel][can][dle][esc]",
         QByteArray("\x02\x03\x09\x0A\x0D\x05\x07\x18\x10\x1B"), "[stx][Etx][tab][lf][cr][enq][bel][can][dle][esc]"},
        {"{TAB}{Lf}{CR}{ENQ}{BEL}{CAN}{DLE}{ESC}", "{TAB}{Lf}{CR}{ENQ}{BEL}{CAN}{DLE}{ESC}",
         QByteArray("\x09\x0A\x0D\x05\x07\x18\x10\x1B")},
        // Every occurrence, "#" and other text kept; an unknown name or a half name stays.
        {"a[TAB]b#[TAB][NUL][TA]", "a\tb#\t[NUL][TA]", "a[TAB]b#[TAB][NUL][TA]"},
        // Polish letters in Windows-1250 pass through as they are.
        {"\xa5\xb9[CR]", "\xa5\xb9\r", "\xa5\xb9[CR]"},
        // A replaced byte never joins the text around it into another name.
        {"[C[TAB]R]", "[C\tR]", "[C[TAB]R]"},
        {"[[STX]", "[\x02", "[[STX]"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ZulDecodeSquareEscapes(c.Text), c.Square) << c.Text.constData();
        EXPECT_EQ(ZulDecodeBraceEscapes(c.Text), c.Brace) << c.Text.constData();
    }
}

} // namespace
