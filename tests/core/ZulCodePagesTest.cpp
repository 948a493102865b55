// The code-page tables byte for byte: Polish letters and the other characters
// devices and sales software send, both ways, and the substitute for the rest.
#include "core/ZulCodePages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Bytes as hexadecimal text so that a failure shows which byte differs.
std::string hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper().toStdString();
}

const char *const PolishLower = "Zażółć gęślą jaźń";
const char *const PolishUpper = "ZAŻÓŁĆ GĘŚLĄ JAŹŃ";

struct PhraseCase
{
    TZulCodePage page;
    const char *text;
    const char *bytes;
};

const PhraseCase PhraseCases[] = {
    {TZulCodePage::Windows1250, PolishLower, "5A 61 BF F3 B3 E6 20 67 EA 9C 6C B9 20 6A 61 9F F1"},
    {TZulCodePage::Windows1250, PolishUpper, "5A 41 AF D3 A3 C6 20 47 CA 8C 4C A5 20 4A 41 8F D1"},
    {TZulCodePage::Windows1250, "€„”–—…™", "80 84 94 96 97 85 99"},
    {TZulCodePage::Mazovia, PolishLower, "5A 61 A7 A2 92 8D 20 67 91 9E 6C 86 20 6A 61 A6 A4"},
    {TZulCodePage::Mazovia, PolishUpper, "5A 41 A1 A3 9C 95 20 47 90 98 4C 8F 20 4A 41 A0 A5"},
    {TZulCodePage::Mazovia, "Çü╬█ß", "80 81 CE DB E1"},
    {TZulCodePage::Cp852, PolishLower, "5A 61 BE A2 88 86 20 67 A9 98 6C A5 20 6A 61 AB E4"},
    {TZulCodePage::Cp852, PolishUpper, "5A 41 BD E0 9D 8F 20 47 A8 97 4C A4 20 4A 41 8D E3"},
    {TZulCodePage::Cp852, "│■\u00A0", "B3 FE FF"},
    {TZulCodePage::Iso8859_2, PolishLower, "5A 61 BF F3 B3 E6 20 67 EA B6 6C B1 20 6A 61 BC F1"},
    {TZulCodePage::Iso8859_2, PolishUpper, "5A 41 AF D3 A3 C6 20 47 CA A6 4C A1 20 4A 41 AC D1"},
    {TZulCodePage::Iso8859_2, "\u00A0˙", "A0 FF"},
};

TEST(ZulCodePages, EncodesAndDecodesPolishTextByteForByte)
{
    for (const PhraseCase &c : PhraseCases) {
        const QByteArray expected = QByteArray::fromHex(QByteArray(c.bytes).replace(' ', ""));
        EXPECT_EQ(hex(TZulCodePages::Encode(q(c.text), c.page)), c.bytes)
            << c.text << " page " << static_cast<int>(c.page);
        EXPECT_EQ(TZulCodePages::Decode(expected, c.page).toStdString(), c.text)
            << c.bytes << " page " << static_cast<int>(c.page);
    }
}

TEST(ZulCodePages, EveryByteSurvivesDecodingAndEncodingInEveryPage)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    for (TZulCodePage page : {TZulCodePage::Windows1250, TZulCodePage::Mazovia, TZulCodePage::Cp852,
                              TZulCodePage::Iso8859_2}) {
        const QString text = TZulCodePages::Decode(all, page);
        ASSERT_EQ(text.size(), 256) << static_cast<int>(page);
        EXPECT_EQ(hex(TZulCodePages::Encode(text, page)), hex(all)) << static_cast<int>(page);
    }
}

TEST(ZulCodePages, WindowsUndefinedBytesReadAsTheControlOfTheSameCode)
{
    const QString text = TZulCodePages::Decode(QByteArray("\x81\x83\x88\x90\x98", 5), TZulCodePage::Windows1250);
    EXPECT_EQ(text, q("\u0081\u0083\u0088\u0090\u0098"));
}

// A Polish letter sent in Mazovia or ISO 8859-2 and read back as Windows-1250 gives
// the character that the fiscal-printer conversion tables name for that letter.
TEST(ZulCodePages, DevicePageBytesReadAsWindowsGiveTheConversionCharacters)
{
    struct Case
    {
        TZulCodePage page;
        const char *letters;
        const char *windowsCharacters;
    };
    const Case cases[] = {
        {TZulCodePage::Mazovia, "ąćęłńóśźż", "†Ť‘’¤˘ž¦§"},
        {TZulCodePage::Mazovia, "ĄĆĘŁŃÓŚŹŻ", "Ź•\u0090śĄŁ\u0098\u00A0ˇ"},
        {TZulCodePage::Iso8859_2, "ąśźĄŚŹ", "±¶Ľˇ¦¬"},
        {TZulCodePage::Iso8859_2, "ćęłńóżĆĘŁŃÓŻ", "ćęłńóżĆĘŁŃÓŻ"},
    };
    for (const Case &c : cases) {
        const QByteArray device = TZulCodePages::Encode(q(c.letters), c.page);
        EXPECT_EQ(TZulCodePages::Decode(device, TZulCodePage::Windows1250).toStdString(), c.windowsCharacters)
            << c.letters;
    }
}

TEST(ZulCodePages, CharactersThePageLacksBecomeOneSubstituteEach)
{
    struct Case
    {
        TZulCodePage page;
        const char *text;
        const char *bytes;
    };
    const Case cases[] = {
        {TZulCodePage::Windows1250, "a€ß日b", "61 80 DF 3F 62"},
        {TZulCodePage::Mazovia, "€ą😀", "3F 86 3F"},
        {TZulCodePage::Cp852, "ñą", "3F A5"},
        {TZulCodePage::Iso8859_2, "€\u0080", "3F 80"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hex(TZulCodePages::Encode(q(c.text), c.page)), c.bytes) << c.text;
}

TEST(ZulCodePages, EmptyInputGivesEmptyOutput)
{
    EXPECT_TRUE(TZulCodePages::Encode(QString(), TZulCodePage::Cp852).isEmpty());
    EXPECT_TRUE(TZulCodePages::Decode(QByteArray(), TZulCodePage::Mazovia).isEmpty());
}

} // namespace
