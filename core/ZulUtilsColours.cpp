// Colours: colour texts of window definitions and scripts read into 32-bit values,
// the two layouts split and built, and colours lightened or darkened.
#include "core/ZulError.h"
#include "core/ZulTextParse.h"
#include "core/ZulUtils.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>

namespace {

// The window system's own colours: this flag in bits 24-31 and the colour's index below.
constexpr int32_t kSystemColour = static_cast<int32_t>(0xFF000000u);

struct NamedColour
{
    const char *name;
    int32_t value;
};

// The window system's colour identifiers and their values, as window definitions name them.
constexpr NamedColour kNamedColours[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clActiveBorder", kSystemColour | 10},
    {"clActiveCaption", kSystemColour | 2},
    {"clAppWorkSpace", kSystemColour | 12},
    {"clBackground", kSystemColour | 1},
    {"clBtnFace", kSystemColour | 15},
    {"clBtnHighlight", kSystemColour | 20},
    {"clBtnShadow", kSystemColour | 16},
    {"clBtnText", kSystemColour | 18},
    {"clCaptionText", kSystemColour | 9},
    {"clDefault", 0x20000000},
    {"clGradientActiveCaption", kSystemColour | 27},
    {"clGradientInactiveCaption", kSystemColour | 28},
    {"clGrayText", kSystemColour | 17},
    {"clHighlight", kSystemColour | 13},
    {"clHighlightText", kSystemColour | 14},
    {"clHotLight", kSystemColour | 26},
    {"clInactiveBorder", kSystemColour | 11},
    {"clInactiveCaption", kSystemColour | 3},
    {"clInactiveCaptionText", kSystemColour | 19},
    {"clInfoBk", kSystemColour | 24},
    {"clInfoText", kSystemColour | 23},
    {"clMenu", kSystemColour | 4},
    {"clMenuBar", kSystemColour | 30},
    {"clMenuHighlight", kSystemColour | 29},
    {"clMenuText", kSystemColour | 7},
    {"clNone", 0x1FFFFFFF},
    {"clScrollBar", kSystemColour | 0},
    {"cl3DDkShadow", kSystemColour | 21},
    {"cl3DLight", kSystemColour | 22},
    {"clWindow", kSystemColour | 5},
    {"clWindowFrame", kSystemColour | 6},
    {"clWindowText", kSystemColour | 8},
};

[[noreturn]] void throwNotAColour(const QString &text)
{
    throw ZulError(QStringLiteral("'%1' is not a valid colour").arg(text));
}

// The byte written as two hex digits at position at of text; raises for anything else.
uint8_t hexByte(const QString &text, qsizetype at, const QString &original)
{
    const int high = at + 1 < text.size() ? HexDigitValue(text[at]) : -1;
    const int low = at + 1 < text.size() ? HexDigitValue(text[at + 1]) : -1;
    if (high < 0 || low < 0)
        throwNotAColour(original);
    return static_cast<uint8_t>(high * 16 + low);
}

// True when every character of the text is a hex digit.
bool isHexDigits(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return HexDigitValue(c) >= 0; });
}

// The low 32 bits of a 64-bit integer written in decimal, or in hex after "$" or
// "0x", with an optional sign; nothing when the text is no such integer.
std::optional<uint32_t> integerColour(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    const char *first = bytes.constData();
    const char *const last = first + bytes.size();
    const bool negative = first != last && *first == '-';
    if (first != last && (*first == '-' || *first == '+'))
        ++first;
    uint64_t magnitude = 0;
    int base = 10;
    if (first != last && *first == '$') {
        first += 1;
        base = 16;
    } else if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        first += 2;
        base = 16;
    }
    if (first == last || *first == '+' || *first == '-')
        return std::nullopt;
    const auto [end, error] = std::from_chars(first, last, magnitude, base);
    if (error != std::errc() || end != last)
        return std::nullopt;
    // A decimal text beyond the 64-bit signed range is no integer; hex covers all 64 bits.
    if (base == 10 && magnitude > (negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1))
        return std::nullopt;
    return static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
}

// A window colour name: "cl" in front, after a leading "cla" is dropped.
uint32_t namedColour(const QString &lower, const QString &original)
{
    const QString name = QStringLiteral("cl") + (lower.startsWith(QLatin1String("cla")) ? lower.mid(3) : lower);
    const auto it = std::find_if(std::begin(kNamedColours), std::end(kNamedColours), [&name](const NamedColour &c) {
        return name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0;
    });
    if (it == std::end(kNamedColours))
        throwNotAColour(original);
    return static_cast<uint32_t>(it->value);
}

uint8_t shifted(uint8_t channel, int32_t step)
{
    return static_cast<uint8_t>(std::clamp<int64_t>(int64_t(channel) + step, 0, 255));
}

} // namespace

void TZulUtils::ColorToRGB(int32_t Color, uint8_t &R, uint8_t &G, uint8_t &B)
{
    const auto c = static_cast<uint32_t>(Color);
    R = static_cast<uint8_t>(c);
    G = static_cast<uint8_t>(c >> 8);
    B = static_cast<uint8_t>(c >> 16);
}

void TZulUtils::ColorToRGB(uint32_t Color, uint8_t &A, uint8_t &R, uint8_t &G, uint8_t &B)
{
    B = static_cast<uint8_t>(Color);
    G = static_cast<uint8_t>(Color >> 8);
    R = static_cast<uint8_t>(Color >> 16);
    A = static_cast<uint8_t>(Color >> 24);
}

int32_t TZulUtils::RGBToColor(uint8_t R, uint8_t G, uint8_t B)
{
    return static_cast<int32_t>(uint32_t(R) | uint32_t(G) << 8 | uint32_t(B) << 16);
}

uint32_t TZulUtils::RGBToColor(uint8_t A, uint8_t R, uint8_t G, uint8_t B)
{
    return uint32_t(B) | uint32_t(G) << 8 | uint32_t(R) << 16 | uint32_t(A) << 24;
}

uint32_t TZulUtils::StrToColor(const QString &S)
{
    QString s = S.toLower();
    if (s == QLatin1String("orange") || s == QLatin1String("clorange"))
        s = QStringLiteral("$ffffb900");
    if (s.isEmpty())
        return 0xFF0000FFu;
    const bool signedHex = (s.startsWith(QLatin1Char('#')) || s.startsWith(QLatin1Char('$'))) && isHex(s);
    if (signedHex && s.size() == 9)
        return RGBToColor(hexByte(s, 1, S), hexByte(s, 3, S), hexByte(s, 5, S), hexByte(s, 7, S));
    if (signedHex && s.size() == 7)
        return static_cast<uint32_t>(RGBToColor(hexByte(s, 1, S), hexByte(s, 3, S), hexByte(s, 5, S)));
    if (s.size() == 6 && isHexDigits(s))
        return RGBToColor(255, hexByte(s, 0, S), hexByte(s, 2, S), hexByte(s, 4, S));
    if (const std::optional<uint32_t> value = integerColour(s))
        return *value;
    return namedColour(s, S);
}

const QList<QPair<QString, int32_t>> &TZulUtils::NamedColours()
{
    static const QList<QPair<QString, int32_t>> colours = [] {
        QList<QPair<QString, int32_t>> list;
        for (const NamedColour &c : kNamedColours)
            list.append({QString::fromLatin1(c.name), c.value});
        return list;
    }();
    return colours;
}

int32_t TZulUtils::StrToColorOld(const QString &S)
{
    return static_cast<int32_t>(StrToColor(S) & 0x00FFFFFFu);
}

uint32_t TZulUtils::ChangeAlpha(uint32_t Kolor, uint8_t lAlpha)
{
    return (Kolor & 0x00FFFFFFu) | uint32_t(lAlpha) << 24;
}

uint32_t TZulUtils::ChangeAlphaColor(uint32_t Kolor, int32_t Skok)
{
    uint8_t a = 0, r = 0, g = 0, b = 0;
    ColorToRGB(Kolor, a, r, g, b);
    return RGBToColor(a, shifted(r, Skok), shifted(g, Skok), shifted(b, Skok));
}

int32_t TZulUtils::ChangeColor(int32_t Kolor, int32_t Skok)
{
    if (Kolor < 0)
        return Kolor;
    uint8_t r = 0, g = 0, b = 0;
    ColorToRGB(Kolor, r, g, b);
    return RGBToColor(shifted(r, Skok), shifted(g, Skok), shifted(b, Skok));
}

QString TZulUtils::ColorToRGBColor(uint32_t C)
{
    return QStringLiteral("#%1").arg(C & 0x00FFFFFFu, 6, 16, QLatin1Char('0'));
}
