// Amount and number text: the one half-up rounding rule for amounts, plain amount
// text in both directions, and the small integer, boolean, fill, SQL-fragment and
// random helpers. Everything works on local buffers: no shared state, no locale.
#include "core/ZulUtils.h"
#include "core/ZulFormatSettings.h"
#include "core/ZulTextParse.h"

#include <QRandomGenerator>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The decimal expansion an amount is rounded from has 18 significant digits, so
// more than 18 places would only add zeros; wider requests are written with 18.
constexpr int kSignificantDigits = 18;
constexpr int kMaxPlaces = 18;
// 10^400 is already infinite in double; larger scales change nothing.
constexpr int kMaxScale = 400;
// Sign, 309 integer digits of DBL_MAX with a group space per three, point, places.
constexpr int kAmountBufferSize = 1 + 309 + 103 + 1 + kMaxPlaces + 8;

using TextBuffer = QVarLengthArray<char, 64>;

int currencyPlaces()
{
    return std::clamp(ZulFormatSettings().CurrencyDecimals, 0, kMaxPlaces);
}

// Places of CorrectS2D, CorrectD2S, CorrectS2S and CorrectD2D.
int amountPlaces(int32_t precision)
{
    if (precision > 0)
        return std::min<int32_t>(precision, kMaxPlaces);
    if (precision == 0)
        return 2;
    if (precision == -100)
        return 0;
    return currencyPlaces();
}

// Places of CorrectDS2S, CorrectDDS2S and the currency texts.
int currencyTextPlaces(int32_t precision)
{
    return precision > 0 ? std::min<int32_t>(precision, kMaxPlaces) : currencyPlaces();
}

double powerOfTen(int n)
{
    static constexpr double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return n < static_cast<int>(std::size(exact)) ? exact[n] : std::pow(10.0, n);
}

// Nudges t up by a tenth of the last place when the digit after it is a 5 or more
// (read to four further digits), so a binary value just below the half, as 1.005
// is, still rounds up. Negative values are left alone: their fraction is never positive.
double roundCorrectPlaces(double t, int places)
{
    if (!std::isfinite(t))
        return 0;
    const double scaled = t * powerOfTen(places);
    if (!std::isfinite(scaled))
        return t; // far too large to have a fraction at these places
    const double fraction = (scaled - std::trunc(scaled)) * 10;
    const auto k = static_cast<int64_t>(std::nearbyint(fraction * 10000)); // ties to even
    return k >= 50000 ? t + 1 / powerOfTen(places + 1) : t;
}

// Adds one unit at the last of `count` decimal digits; false when it carries out.
bool incrementDigits(char *digits, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return true;
        }
        digits[i] = '0';
    }
    return false;
}

// Writes value with exactly `places` decimals into out (kAmountBufferSize chars),
// rounded half away from zero on its expansion to 18 significant digits. A value
// that rounds to zero has no minus; NaN and infinities are written as zero.
// Returns the length written.
int writeAmount(double value, int places, char *out, char decimalPoint = '.', bool groupThousands = false)
{
    if (!std::isfinite(value))
        value = 0;
    char digits[kSignificantDigits];
    int count = 0;    // significant digits left after rounding; 0 for a zero result
    int exponent = 0; // power of ten of digits[0]
    if (value != 0) {
        // "d.ddddddddddddddddde+XX": the exact binary value to 18 significant digits.
        char sci[32];
        const auto written = std::to_chars(sci, sci + sizeof sci, std::fabs(value),
                                           std::chars_format::scientific, kSignificantDigits - 1);
        digits[0] = sci[0];
        std::memcpy(digits + 1, sci + 2, kSignificantDigits - 1);
        const char *e = sci + kSignificantDigits + 1;
        for (const char *p = e + 2; p < written.ptr; ++p)
            exponent = exponent * 10 + (*p - '0');
        if (e[1] == '-')
            exponent = -exponent;

        const int firstDropped = exponent + places + 1;
        if (firstDropped >= kSignificantDigits) {
            count = kSignificantDigits;
        } else if (firstDropped >= 0) {
            count = firstDropped;
            if (digits[firstDropped] >= '5' && !incrementDigits(digits, count)) {
                digits[0] = '1';
                count = 1;
                ++exponent;
            }
        }
        if (count == 0)
            exponent = 0;
    }

    const auto digitAt = [&](int power) {
        const int i = exponent - power;
        return i >= 0 && i < count ? digits[i] : '0';
    };
    char *p = out;
    if (count > 0 && std::signbit(value))
        *p++ = '-';
    for (int power = std::max(exponent, 0); power >= 0; --power) {
        *p++ = digitAt(power);
        if (groupThousands && power > 0 && power % 3 == 0)
            *p++ = ' ';
    }
    if (places > 0) {
        *p++ = decimalPoint;
        for (int power = -1; power >= -places; --power)
            *p++ = digitAt(power);
    }
    return static_cast<int>(p - out);
}

QString amountText(double value, int places, char decimalPoint = '.', bool groupThousands = false)
{
    char buffer[kAmountBufferSize];
    const int length = writeAmount(value, places, buffer, decimalPoint, groupThousands);
    return QString::fromLatin1(buffer, length);
}

// Reads optional sign, digits with at most one ".", optional exponent; nothing else.
// Values beyond the double range are refused.
bool parseDecimal(const char *begin, const char *end, double &out)
{
    const char *p = begin;
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    const char *mantissa = p;
    int digitCount = 0;
    bool point = false;
    for (; p != end; ++p) {
        if (*p >= '0' && *p <= '9')
            ++digitCount;
        else if (*p == '.' && !point)
            point = true;
        else
            break;
    }
    if (digitCount == 0)
        return false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != end && (*p == '-' || *p == '+'))
            ++p;
        const char *exponentDigits = p;
        while (p != end && *p >= '0' && *p <= '9')
            ++p;
        if (p == exponentDigits)
            return false;
    }
    if (p != end)
        return false;
    double value = 0;
    const auto read = std::from_chars(mantissa, end, value);
    if (read.ec != std::errc() || read.ptr != end)
        return false;
    out = negative ? -value : value;
    return true;
}

// Spaces inside an amount text: the plain one and the no-break ones regional
// formats put between digit groups.
bool isAmountSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F);
}

bool isControlOrSpace(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

QStringView trimControlOrSpace(QStringView text)
{
    while (!text.isEmpty() && text.front().unicode() <= ' ')
        text = text.mid(1);
    while (!text.isEmpty() && text.back().unicode() <= ' ')
        text.chop(1);
    return text;
}

// Copies text without its spaces and with "," as ".", into out; false when a
// character outside ASCII remains, which no number text has.
bool collectNumberChars(QStringView text, TextBuffer &out)
{
    out.clear();
    for (const QChar c : text) {
        if (isAmountSpace(c))
            continue;
        if (c.unicode() > 0x7F)
            return false;
        out.append(c == QLatin1Char(',') ? '.' : static_cast<char>(c.unicode()));
    }
    return true;
}

bool parseBuffer(const TextBuffer &buffer, double &out)
{
    const char *begin = buffer.constData();
    const char *end = begin + buffer.size();
    while (begin != end && isControlOrSpace(*begin))
        ++begin;
    while (end != begin && isControlOrSpace(end[-1]))
        --end;
    return parseDecimal(begin, end, out);
}

bool isNullText(QStringView text)
{
    return text.isEmpty() || text == QLatin1String("null");
}

// Amount text to a number: trailing words such as a currency cut off, spaces
// removed, "," read as "."; false when what is left is no number.
bool readAmountText(QStringView text, double &out)
{
    text = trimControlOrSpace(text);
    while (!text.isEmpty()) {
        const char16_t last = text.back().unicode();
        if ((last >= '0' && last <= '9') || last == ',' || last == '-' || last == '.')
            break;
        text.chop(1);
    }
    TextBuffer buffer;
    return collectNumberChars(text, buffer) && parseBuffer(buffer, out);
}

// The text without the control characters and spaces (no-break ones too) at its ends.
QStringView trimBlanks(QStringView text)
{
    const auto blank = [](QChar c) { return c.unicode() <= ' ' || isAmountSpace(c); };
    while (!text.isEmpty() && blank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

// The text without one trailing currency word ("zł" or "PLN", any letter case) and the
// blanks before it; the text as it was when it ends with none.
QStringView withoutCurrencyWord(QStringView text)
{
    for (const QStringView word : {QStringView(u"zł"), QStringView(u"PLN")}) {
        if (text.endsWith(word, Qt::CaseInsensitive))
            return trimBlanks(text.chopped(word.size()));
    }
    return text;
}

// Copies a text that is a number as a whole into out, with "," as "." and without the blanks
// between digit groups: a sign, digits with one "." or ",", the integer digits either
// ungrouped or in groups of three after a first group of one to three, one blank (a space
// or a no-break space) between groups, and one currency word after it all. False for any
// other text.
bool collectWholeNumber(QStringView text, TextBuffer &out)
{
    text = withoutCurrencyWord(trimBlanks(text));
    out.clear();
    bool point = false;
    bool digit = false;
    bool grouped = false;
    qsizetype groupDigits = 0;  // the integer digits since the start or the last blank
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digit = true;
            ++groupDigits;
        } else if (isAmountSpace(c)) {
            if (point || groupDigits == 0 || groupDigits > 3 || (grouped && groupDigits != 3))
                return false;
            grouped = true;
            groupDigits = 0;
            continue;
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !point) {
            if (grouped && groupDigits != 3)
                return false;
            point = true;
        } else if (!((c == QLatin1Char('-') || c == QLatin1Char('+')) && i == 0)) {
            return false;
        }
        out.append(c == QLatin1Char(',') ? '.' : static_cast<char>(c.unicode()));
    }
    if (grouped && !point && groupDigits != 3)
        return false;
    return digit;
}

// The value rounded half up to the places, as the number its amount text reads back as.
double roundToPlaces(double value, int places)
{
    char buffer[kAmountBufferSize];
    const int length = writeAmount(roundCorrectPlaces(value, places), places, buffer);
    double result = 0;
    std::from_chars(buffer, buffer + length, result);
    return result;
}


QString withoutSpaces(const QString &text)
{
    QString result = text;
    result.removeIf(isAmountSpace);
    return result;
}

QString filledInFront(const QString &text, int32_t width, const QString &fill)
{
    if (fill.isEmpty() || text.size() >= width)
        return text;
    const qsizetype copies = (width - text.size() + fill.size() - 1) / fill.size();
    return fill.repeated(copies) + text;
}

} // namespace

double TZulUtils::RoundCorrect(double T, int32_t Precision)
{
    const int places = Precision > 0 ? std::min<int32_t>(Precision, kMaxScale)
                       : Precision == -100 ? 0
                                           : currencyPlaces();
    return roundCorrectPlaces(T, places);
}

QString TZulUtils::CorrectD2S(double A, int32_t Precision)
{
    const int places = amountPlaces(Precision);
    return amountText(roundCorrectPlaces(A, places), places);
}

double TZulUtils::CorrectS2D(const QString &A, int32_t Precision)
{
    double value = 0;
    if (!readAmountText(A, value))
        return 0;
    return roundToPlaces(value, amountPlaces(Precision));
}

bool TZulUtils::TryS2D(const QString &A, int32_t Precision, double &Value)
{
    TextBuffer buffer;
    double value = 0;
    if (!collectWholeNumber(A, buffer) || !parseBuffer(buffer, value))
        return false;
    Value = roundToPlaces(value, amountPlaces(Precision));
    return true;
}

QString TZulUtils::CorrectS2S(const QString &A, int32_t Precision)
{
    return CorrectD2S(CorrectS2D(A, Precision), Precision);
}

double TZulUtils::CorrectD2D(double A, int32_t Precision)
{
    return roundToPlaces(A, amountPlaces(Precision));
}

QString TZulUtils::CorrectDS2S(const QString &S, int32_t Precision)
{
    const int places = currencyTextPlaces(Precision);
    if (isNullText(S))
        return amountText(0, places);
    TextBuffer buffer;
    double value = 0;
    if (!collectNumberChars(S, buffer)
        || !parseDecimal(buffer.constData(), buffer.constData() + buffer.size(), value))
        return QStringLiteral("0.00");
    return amountText(roundCorrectPlaces(value, places), places);
}

QString TZulUtils::CorrectDDS2S(const QString &S, int32_t Precision)
{
    return CleanInt(CorrectDS2S(S, Precision));
}

QString TZulUtils::CorrectIS2S(const QString &A)
{
    const QString text = withoutSpaces(A);
    int32_t value = 0;
    if (!TryParseInt32(text, value))
        return QStringLiteral("0");
    return QString::number(value);
}

QString TZulUtils::CleanInt(const QString &S1)
{
    QString text = S1;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.indexOf(QLatin1Char('.')) >= 1) {
        qsizetype end = text.size();
        while (end > 0 && (text[end - 1] == QLatin1Char('0') || text[end - 1] == QLatin1Char(' ')))
            --end;
        if (end > 0 && text[end - 1] == QLatin1Char('.'))
            --end;
        text.truncate(end);
    }
    return text.isEmpty() ? QStringLiteral("0") : text;
}

QString TZulUtils::CleanDDInt(double S1)
{
    return CleanInt(CorrectD2S(S1, 4));
}

QString TZulUtils::S2Currency(const QString &A, int32_t Precision, const QString &lC1, const QString &lC2)
{
    const double value = CorrectS2D(A, Precision);
    return lC2 + amountText(value, currencyTextPlaces(Precision), ',', true) + lC1;
}

QString TZulUtils::D2Currency(double A, int32_t Precision, const QString &lC1, const QString &lC2)
{
    const int places = currencyTextPlaces(Precision);
    return lC2 + amountText(roundCorrectPlaces(A, places), places, ',', true) + lC1;
}

bool TZulUtils::TestDDValue(double D1, double D2, const QString &S, uint8_t /*C*/)
{
    // Whole ten-thousandths, compared as doubles: exact for every value a 64-bit
    // integer holds, and defined beyond it. NaN compares false for every operator.
    const double a = std::nearbyint(D1 * 10000);
    const double b = std::nearbyint(D2 * 10000);
    if (std::isnan(a) || std::isnan(b))
        return false;
    if (S == QLatin1String(">="))
        return a >= b;
    if (S == QLatin1String("<="))
        return a <= b;
    if (S == QLatin1String("="))
        return a == b;
    if (S == QLatin1String("<"))
        return a < b;
    if (S == QLatin1String(">"))
        return a > b;
    if (S == QLatin1String("<>"))
        return a != b;
    return false;
}

QString TZulUtils::StrFormat(const QString &S, const QString &T)
{
    if (T.compare(QLatin1String("currency"), Qt::CaseInsensitive) == 0)
        return S2Currency(S, 0, QString(), QString());
    if (T.compare(QLatin1String("iban"), Qt::CaseInsensitive) == 0 && S.size() == 26) {
        // Polish account number: check digits, then six groups of four.
        QString grouped = S.left(2);
        for (qsizetype at = 2; at < S.size(); at += 4)
            grouped += QLatin1Char(' ') + S.mid(at, 4);
        return grouped;
    }
    return S;
}

QString TZulUtils::I2S(int64_t S)
{
    return QString::number(S);
}

int32_t TZulUtils::S2I(const QString &S, int32_t Def)
{
    QStringView text = QStringView(S).trimmed();
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    if (space >= 0)
        text = text.left(space);
    int32_t value = 0;
    return TryParseInt32(text, value) ? value : Def;
}

bool TZulUtils::S2B(const QString &S)
{
    static const char *const yes[] = {"1", "true", "yes", "tak", "enable", "enabled"};
    const QStringView text = QStringView(S).trimmed();
    return std::any_of(std::begin(yes), std::end(yes), [&](const char *word) {
        return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    });
}

QString TZulUtils::BoolToStr(bool A)
{
    return A ? QStringLiteral("1") : QStringLiteral("0");
}

QString TZulUtils::IntToStrFill(int32_t L, int32_t F, const QString &C)
{
    return filledInFront(QString::number(L), F, C);
}

QString TZulUtils::StrFill(const QString &S, int32_t F, const QString &C)
{
    return filledInFront(S, F, C);
}

QString TZulUtils::SizeToStr(int64_t K)
{
    constexpr int64_t kilo = 1024;
    constexpr int64_t mega = kilo * 1024;
    constexpr int64_t giga = mega * 1024;
    if (K < kilo)
        return QString::number(K) + QLatin1String(" B");
    if (K < mega)
        return amountText(static_cast<double>(K) / kilo, 2) + QLatin1String(" KB");
    if (K < giga)
        return amountText(static_cast<double>(K) / mega, 2) + QLatin1String(" MB");
    return amountText(static_cast<double>(K) / giga, 2) + QLatin1String(" GB");
}

QString TZulUtils::IN2S(int32_t L)
{
    return L > 0 ? QLatin1String(" = ") + QString::number(L) : QStringLiteral(" is NULL");
}

QString TZulUtils::IN2S2(int32_t L, const QString &lName)
{
    if (L > 0)
        return lName + QLatin1String(" = ") + QString::number(L);
    return QLatin1Char('(') + lName + QLatin1String(" is NULL OR ") + lName + QLatin1String("=0)");
}

QString TZulUtils::GIDREL(int32_t L)
{
    return L > 0 ? QString::number(L) : QStringLiteral("NULL");
}

QString TZulUtils::GIDRELS(const QString &L)
{
    return GIDREL(S2I(L, 0));
}

int32_t TZulUtils::Random(int32_t lMin, int32_t lMax)
{
    const int64_t draw = lMax > 0 ? QRandomGenerator::global()->bounded(lMax) : 0;
    // Wraps like 32-bit arithmetic when lMin plus the draw leaves the range.
    return static_cast<int32_t>(static_cast<uint32_t>(lMin + draw));
}

QString TZulUtils::RandChars(int32_t L, const QString &S)
{
    QString result;
    if (S.isEmpty() || L <= 0)
        return result;
    const auto alphabet = static_cast<int32_t>(std::min<qsizetype>(S.size(), std::numeric_limits<int32_t>::max()));
    result.reserve(L);
    while (result.size() < L)
        result += S[Random(0, alphabet)];
    return result;
}

float TZulUtils::MinS(float A, float B)
{
    return B > A || std::isunordered(A, B) ? A : B;
}

int32_t TZulUtils::MinL(int32_t A, int32_t B)
{
    return std::min(A, B);
}

double TZulUtils::MinD(double A, double B)
{
    return B > A || std::isunordered(A, B) ? A : B;
}

QString I2S(int64_t S)
{
    return TZulUtils::I2S(S);
}

int32_t S2I(const QString &S)
{
    return TZulUtils::S2I(S, 0);
}

bool S2B(const QString &S)
{
    return TZulUtils::S2B(S);
}

QString V2S(const QVariant &V)
{
    if (!V.isValid() || V.isNull())
        return QString();
    // Doubles to 15 significant digits, so sums keep no binary noise ("0.3", not "0.30000000000000004").
    if (V.typeId() == QMetaType::Double)
        return QString::number(V.toDouble(), 'g', 15);
    return V.toString();
}

QVariant ObjToVar(const void *lObject)
{
    if (!lObject)
        return QVariant(1);
    return QVariant::fromValue(const_cast<void *>(lObject));
}

bool TryParseInt32(QStringView text, int32_t &out)
{
    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    int base = 10;
    if (text.startsWith(QLatin1Char('$')) || text.startsWith(QLatin1Char('x'), Qt::CaseInsensitive)) {
        base = 16;
        text = text.mid(1);
    } else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        text = text.mid(2);
    }
    if (text.isEmpty())
        return false;
    // Hex texts may name the full 32-bit pattern ($FFFFFFFF is -1).
    const int64_t limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 2147483648LL : 2147483647LL);
    int64_t value = 0;
    for (const QChar c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0 || digit >= base)
            return false;
        value = value * base + digit;
        if (value > limit)
            return false;
    }
    if (base == 16 && !negative) {
        out = static_cast<int32_t>(static_cast<uint32_t>(value));
        return true;
    }
    if (value > 2147483648LL)
        return false;
    out = static_cast<int32_t>(negative ? -value : value);
    return true;
}
