// Dates and times of TZulUtils: Unix, Julian, Core Foundation and XML Schema moments,
// time and interval texts, date keywords, Polish names for people, and the reading
// of dates written in the forms sales software, printers and shop platforms use.
#include "core/ZulUtils.h"

#include "core/ZulError.h"

#include <QStringView>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace {

constexpr int64_t SecsPerDay = 86400;
// Seconds from 1970-01-01 to 2001-01-01, the Core Foundation epoch.
constexpr int64_t CFAbsoluteTimeDelta = 978307200;
// The Julian day of 1899-12-30 00:00.
constexpr double JulianEpoch = 2415018.5;
// Texts and keywords name the end of a day as 23:59:59 and 59 ms.
constexpr int EndOfDayMSec = 59;
// Intervals beyond this many seconds are no longer counted to the hundredth.
constexpr double LargestInterval = 9e14;

const QString PolishMonths[12] = {
    QStringLiteral("Styczeń"), QStringLiteral("Luty"), QStringLiteral("Marzec"),
    QStringLiteral("Kwiecień"), QStringLiteral("Maj"), QStringLiteral("Czerwiec"),
    QStringLiteral("Lipiec"), QStringLiteral("Sierpień"), QStringLiteral("Wrzesień"),
    QStringLiteral("Październik"), QStringLiteral("Listopad"), QStringLiteral("Grudzień"),
};
const QString EnglishMonths[12] = {
    QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
    QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June"),
    QStringLiteral("July"), QStringLiteral("August"), QStringLiteral("September"),
    QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December"),
};
const QString GermanMonths[12] = {
    QStringLiteral("Januar"), QStringLiteral("Februar"), QStringLiteral("März"),
    QStringLiteral("April"), QStringLiteral("Mai"), QStringLiteral("Juni"),
    QStringLiteral("Juli"), QStringLiteral("August"), QStringLiteral("September"),
    QStringLiteral("Oktober"), QStringLiteral("November"), QStringLiteral("Dezember"),
};
// By DayOfWeek number, Sunday first.
const QString PolishDays[7] = {
    QStringLiteral("Niedziela"), QStringLiteral("Poniedziałek"), QStringLiteral("Wtorek"),
    QStringLiteral("Środa"), QStringLiteral("Czwartek"), QStringLiteral("Piątek"),
    QStringLiteral("Sobota"),
};
const QString PolishShortDays[7] = {
    QStringLiteral("Nie"), QStringLiteral("Pon"), QStringLiteral("Wto"), QStringLiteral("Śro"),
    QStringLiteral("Czw"), QStringLiteral("Pią"), QStringLiteral("Sob"),
};
// By ISO number, Monday first, in lower case as they stand inside a sentence.
const QString PolishIsoDaysLower[7] = {
    QStringLiteral("poniedziałek"), QStringLiteral("wtorek"), QStringLiteral("środa"),
    QStringLiteral("czwartek"), QStringLiteral("piątek"), QStringLiteral("sobota"),
    QStringLiteral("niedziela"),
};
const QString PolishMonthAbbr[12] = {
    QStringLiteral("sty"), QStringLiteral("lut"), QStringLiteral("mar"), QStringLiteral("kwi"),
    QStringLiteral("maj"), QStringLiteral("cze"), QStringLiteral("lip"), QStringLiteral("sie"),
    QStringLiteral("wrz"), QStringLiteral("paz"), QStringLiteral("lis"), QStringLiteral("gru"),
};
const QString EnglishMonthAbbr[12] = {
    QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
    QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
    QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec"),
};

// The name for a 1-based number, or the fall-back for a number outside the table.
template <size_t N>
QString nameOf(const QString (&names)[N], int number, const QString &unknown)
{
    return number >= 1 && number <= static_cast<int>(N) ? names[number - 1] : unknown;
}

QString polishMonthName(int month)
{
    return nameOf(PolishMonths, month, QStringLiteral("Nieznany"));
}

QString monthNameIn(const QString &lang, int month)
{
    if (lang == QLatin1String("EN"))
        return nameOf(EnglishMonths, month, QStringLiteral("Unknown"));
    if (lang == QLatin1String("DE"))
        return nameOf(GermanMonths, month, QStringLiteral("Unbekannt"));
    return polishMonthName(month);
}

// A number of at least two digits, zero-filled.
QString twoDigits(int64_t value)
{
    return value >= 0 && value < 10 ? QLatin1Char('0') + QString::number(value) : QString::number(value);
}

// A moment as the plain count of days (the time added even before 1899-12-30), and back.
double linearDays(TDateTime dt)
{
    const double day = std::trunc(dt);
    return dt < 0 ? day - (dt - day) : dt;
}

TDateTime fromLinearDays(double days)
{
    const double day = std::floor(days);
    return ComposeDateTime(day, days - day);
}

TDateTime endOfDay(TDateTime day)
{
    return ComposeDateTime(day, EncodeTime(23, 59, 59, EndOfDayMSec));
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool allDigits(const QString &S)
{
    return !S.isEmpty() && std::all_of(S.begin(), S.end(), isDigit);
}

// "month", a number from 1 to 12 and suffix ("start" or "end"); 0 when S is not that.
int monthKeyword(const QString &S, QLatin1String suffix)
{
    static const QLatin1String prefix("month");
    if (!S.startsWith(prefix) || !S.endsWith(suffix) || S.size() <= prefix.size() + suffix.size())
        return 0;
    const QString number = S.mid(prefix.size(), S.size() - prefix.size() - suffix.size());
    if (number.size() > 2 || !allDigits(number))
        return 0;
    const int month = number.toInt();
    return month >= 1 && month <= 12 ? month : 0;
}

// Where a date-time text splits into date and time: the first blank at the second
// position or later or, without a blank, the first "T" that follows a digit (so the
// "T" of a month such as "OCT" is no split); -1 without either.
qsizetype dateTimeSplit(const QString &S)
{
    const qsizetype blank = S.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        return blank >= 1 ? blank : -1;
    for (qsizetype t = S.indexOf(QLatin1Char('T'), 1); t >= 1; t = S.indexOf(QLatin1Char('T'), t + 1))
        if (isDigit(S[t - 1]))
            return t;
    return -1;
}

// S cut before the first of the given characters at the second position or later.
QString cutAtFirstOf(const QString &S, QLatin1String chars)
{
    for (qsizetype i = 1; i < S.size(); ++i)
        if (chars.contains(S[i]))
            return S.left(i);
    return S;
}

bool isDateSeparator(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('/');
}

// True when the 1-based positions a and b hold the same date separator.
bool separatorsAt(const QString &S, int a, int b)
{
    return isDateSeparator(S[a - 1]) && S[b - 1] == S[a - 1];
}

// A three-letter month as its two-digit number, or its letters in lower case.
QString monthNumber(const QString &abbr, const QString (&names)[12], bool polish)
{
    const QString lower = abbr.toLower();
    for (int i = 0; i < 12; ++i)
        if (lower == names[i])
            return twoDigits(i + 1);
    if (polish && lower == QStringLiteral("paź"))
        return QStringLiteral("10");
    return lower;
}

QString joinDate(const QString &year, const QString &month, const QString &day)
{
    return year + QLatin1Char('-') + month + QLatin1Char('-') + day;
}

// The known written forms of a date (see detectDateStr) brought to yyyy-mm-dd.
QString normaliseDateForm(const QString &S)
{
    const qsizetype len = S.size();
    if (len == 8 && separatorsAt(S, 3, 6)) {
        const QString yy = S.mid(6, 2);
        const QString century = TZulUtils::S2I(yy, 0) < 40 ? QStringLiteral("20") : QStringLiteral("19");
        return joinDate(century + yy, S.mid(3, 2), S.left(2));
    }
    if (len == 8 && allDigits(S))
        return joinDate(S.left(4), S.mid(4, 2), S.mid(6, 2));
    if (len == 10 && separatorsAt(S, 3, 6))
        return joinDate(S.mid(6, 4), S.mid(3, 2), S.left(2));
    if (len == 9 && separatorsAt(S, 2, 5))
        return joinDate(S.mid(5, 4), S.mid(2, 2), QLatin1Char('0') + S.left(1));
    if (len >= 10 && separatorsAt(S, 5, 8))
        return joinDate(S.left(4), S.mid(5, 2), S.mid(8, 2));
    if (len == 10 && separatorsAt(S, 2, 6))
        return joinDate(S.mid(6, 4), monthNumber(S.mid(2, 3), PolishMonthAbbr, true), QLatin1Char('0') + S.left(1));
    if (len == 11 && separatorsAt(S, 3, 7))
        return joinDate(S.mid(7, 4), monthNumber(S.mid(3, 3), PolishMonthAbbr, true), S.left(2));
    if (len == 9 && separatorsAt(S, 3, 7))
        return joinDate(QStringLiteral("20") + S.mid(7, 2), monthNumber(S.mid(3, 3), EnglishMonthAbbr, false), S.left(2));
    if (len == 9 && separatorsAt(S, 4, 7))
        return joinDate(QStringLiteral("20") + S.mid(7, 2), monthNumber(S.left(3), EnglishMonthAbbr, false), S.mid(4, 2));
    return S;
}

// The parts of a time text "h:m:s..." read with S2I; empty parts read as 0.
QList<int64_t> timeParts(const QString &timeS)
{
    QList<int64_t> values;
    const QString text = timeS.trimmed();
    if (text.isEmpty())
        return values;
    QStringList parts;
    TZulUtils::ExplodeStr(parts, text, QStringLiteral(":"), true);
    for (const QString &part : parts)
        values.append(TZulUtils::S2I(part, 0));
    return values;
}

// Reads the digits of an XML Schema dateTime field.
class IsoReader
{
public:
    explicit IsoReader(QStringView text) : fText(text) {}

    bool atEnd() const { return fPos >= fText.size(); }
    QChar peek() const { return atEnd() ? QChar() : fText[fPos]; }
    bool skip(QChar c)
    {
        if (peek() != c)
            return false;
        ++fPos;
        return true;
    }
    // Exactly count digits.
    bool fixed(int count, int &value)
    {
        value = 0;
        for (int i = 0; i < count; ++i, ++fPos) {
            if (atEnd() || !isDigit(fText[fPos]))
                return false;
            value = value * 10 + (fText[fPos].unicode() - '0');
        }
        return true;
    }
    // A year of exactly four digits: longer years lie beyond the last moment.
    bool year(int &value)
    {
        return fixed(4, value) && (atEnd() || !isDigit(fText[fPos]));
    }
    // One or more fraction digits rounded to milliseconds (1000 when they round up to a second).
    bool fraction(int &msec)
    {
        int digits = 0;
        int64_t tenThousandths = 0; // the first four digits
        for (; !atEnd() && isDigit(fText[fPos]); ++fPos, ++digits)
            if (digits < 4)
                tenThousandths = tenThousandths * 10 + (fText[fPos].unicode() - '0');
        for (int d = digits; d < 4; ++d)
            tenThousandths *= 10;
        msec = static_cast<int>((tenThousandths + 5) / 10);
        return digits > 0;
    }

private:
    QStringView fText;
    qsizetype fPos = 0;
};

[[noreturn]] void throwNoDateTime(const QString &text)
{
    throw ZulError(QStringLiteral("'%1' is not a valid date and time").arg(text));
}

// The fields of an XML Schema dateTime; zone is set when it names an offset.
struct IsoFields
{
    int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0;
    bool zone = false;
    int offsetSecs = 0;
};

bool readIsoZone(IsoReader &in, IsoFields &f)
{
    if (in.atEnd())
        return true;
    f.zone = true;
    if (in.skip(QLatin1Char('Z')))
        return in.atEnd();
    const QChar sign = in.peek();
    int hh = 0, mm = 0;
    if ((!in.skip(QLatin1Char('+')) && !in.skip(QLatin1Char('-'))) || !in.fixed(2, hh)
        || !in.skip(QLatin1Char(':')) || !in.fixed(2, mm) || !in.atEnd())
        return false;
    if (hh > 14 || mm > 59 || (hh == 14 && mm != 0))
        return false;
    f.offsetSecs = (hh * 3600 + mm * 60) * (sign == QLatin1Char('-') ? -1 : 1);
    return true;
}

bool readIsoFields(QStringView text, IsoFields &f)
{
    IsoReader in(text);
    if (!in.year(f.year) || !in.skip(QLatin1Char('-')) || !in.fixed(2, f.month)
        || !in.skip(QLatin1Char('-')) || !in.fixed(2, f.day) || !in.skip(QLatin1Char('T'))
        || !in.fixed(2, f.hour) || !in.skip(QLatin1Char(':')) || !in.fixed(2, f.min)
        || !in.skip(QLatin1Char(':')) || !in.fixed(2, f.sec))
        return false;
    if (in.skip(QLatin1Char('.')) && !in.fraction(f.msec))
        return false;
    if (!readIsoZone(in, f))
        return false;
    // 24:00:00 is the end of the day, written with no other time.
    if (f.hour == 24)
        return f.min == 0 && f.sec == 0 && f.msec == 0;
    return f.hour < 24 && f.min < 60 && f.sec < 60;
}

} // namespace

TDateTime S2DT(const QString &S, TDateTime lDefault)
{
    TDateTime value = 0;
    return TryStrToDateTime(S, value) ? value : lDefault;
}

int64_t TZulUtils::DateTimeToUnix(TDateTime ConvDate)
{
    if (!IsValidDateTime(ConvDate))
        return 0;
    // Half a second rounds away from zero.
    return std::llround((linearDays(ConvDate) - UnixDateDelta) * SecsPerDay);
}

TDateTime TZulUtils::UnixToDateTime(int64_t USec)
{
    return fromLinearDays(static_cast<double>(USec) / SecsPerDay + UnixDateDelta);
}

QString TZulUtils::DateTimeToIso8601(TDateTime Value)
{
    const QDateTime local = DateTimeToQDateTime(Value);
    if (!local.isValid())
        return {};
    // The fields Qt settled on: a moment in a daylight-saving gap moves past it.
    QString out = FormatDateTime(QStringLiteral("yyyy-mm-ddThh:nn:ss.zzz"), QDateTimeToDateTime(local));
    const int offset = local.offsetFromUtc();
    out += offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
    out += twoDigits(std::abs(offset) / 3600) + QLatin1Char(':') + twoDigits(std::abs(offset) / 60 % 60);
    return out;
}

TDateTime TZulUtils::DateTimeFromIso8601(const QString &Value)
{
    IsoFields f;
    if (!readIsoFields(QStringView(Value).trimmed(), f))
        throwNoDateTime(Value);
    const QDate date(f.year, f.month, f.day);
    if (!date.isValid())
        throwNoDateTime(Value);
    const int64_t msOfDay = ((f.hour * 60 + f.min) * 60 + f.sec) * 1000LL + f.msec;
    QDateTime moment = f.zone ? QDateTime(date, QTime(0, 0), Qt::OffsetFromUTC, f.offsetSecs)
                              : QDateTime(date, QTime(0, 0), Qt::UTC);
    moment = moment.addMSecs(msOfDay);
    // A text with an offset names an instant, shown on the local clock; one without
    // is already local and keeps its fields.
    if (f.zone)
        moment = moment.toLocalTime();
    const QDate d = moment.date();
    const QTime t = moment.time();
    TDateTime out = 0;
    TDateTime time = 0;
    if (!TryEncodeDate(d.year(), d.month(), d.day(), out)
        || !TryEncodeTime(t.hour(), t.minute(), t.second(), t.msec(), time))
        throwNoDateTime(Value);
    return ComposeDateTime(out, time);
}

TDateTime TZulUtils::julianDayToDateTime(double Value)
{
    if (!std::isfinite(Value))
        return 0;
    const TDateTime moment = fromLinearDays(Value - JulianEpoch);
    return IsValidDateTime(moment) ? moment : 0;
}

QString TZulUtils::julianDayToDateTimeS(double Value)
{
    return DateTimeToStr(julianDayToDateTime(Value));
}

int64_t TZulUtils::CFAbsoluteTimeToUnix(double D)
{
    const double unix = D + static_cast<double>(CFAbsoluteTimeDelta);
    // Beyond 2^53 seconds a double holds no whole seconds; such values are no moment.
    if (!std::isfinite(unix) || std::fabs(unix) > 9007199254740992.0)
        return 0;
    return std::llround(unix);
}

TDateTime TZulUtils::CFAbsoluteTimeToDateTime(double D)
{
    return UnixToDateTime(CFAbsoluteTimeToUnix(D));
}

QString TZulUtils::CFAbsoluteTimeToDateTimeStr(double D)
{
    return DateTimeToStr(CFAbsoluteTimeToDateTime(D));
}

QString TZulUtils::CFAbsoluteTimeToDateStr(double D)
{
    return DateToStr(CFAbsoluteTimeToDateTime(D));
}

int64_t TZulUtils::timeStrToInt(const QString &timeS)
{
    const QList<int64_t> p = timeParts(timeS);
    switch (p.size()) {
    case 1: return p[0] * 3600;
    case 2: return p[0] * 3600 + p[1] * 60;
    case 3: return p[0] * 3600 + p[1] * 60 + p[2];
    default: return 0;
    }
}

double TZulUtils::timeStrToFloat(const QString &timeS)
{
    const QList<int64_t> p = timeParts(timeS);
    switch (p.size()) {
    case 1: return static_cast<double>(p[0] * 3600);
    case 2: return static_cast<double>(p[0] * 3600 + p[1] * 60);
    case 3: return static_cast<double>(p[0] * 3600 + p[1] * 60 + p[2]);
    case 4: return static_cast<double>(p[0] * 3600 + p[1] * 60 + p[2]) + static_cast<double>(p[3]) / 100;
    default: return 0;
    }
}

double TZulUtils::timeStrToDayFraction(const QString &timeS)
{
    const double seconds = timeS.size() == 8 ? static_cast<double>(timeStrToInt(timeS)) : timeStrToFloat(timeS);
    return seconds / SecsPerDay;
}

QString TZulUtils::timeIntervalToStr(double timeInterval, bool withMS)
{
    if (!std::isfinite(timeInterval) || std::fabs(timeInterval) >= LargestInterval)
        return {};
    // Counted in ten-thousandths first, so that 5.9999999999 (a stored 6.00) reads
    // 6.00; the hundredths are then cut, not rounded.
    const int64_t hundredths = std::llround(std::fabs(timeInterval) * 10000) / 100;
    const int64_t shown = withMS ? hundredths : hundredths / 100;
    QString out = timeInterval < 0 && shown != 0 ? QStringLiteral("-") : QString();
    out += twoDigits(hundredths / 360000) + QLatin1Char(':') + twoDigits(hundredths / 6000 % 60)
         + QLatin1Char(':') + twoDigits(hundredths / 100 % 60);
    if (withMS)
        out += QLatin1Char(':') + twoDigits(hundredths % 100);
    return out;
}

int64_t TZulUtils::dayTimeInterval(double timeInterval)
{
    const double seconds = timeInterval * SecsPerDay;
    if (!std::isfinite(seconds) || std::fabs(seconds) > 9007199254740992.0)
        return 0;
    return std::llround(seconds);
}

QString TZulUtils::dayTimeIntervalToStr(double timeInterval, bool withMS)
{
    return timeIntervalToStr(timeInterval * SecsPerDay, withMS);
}

QString TZulUtils::dateToFriendlyString(TDateTime ds)
{
    return dateToFriendlyStringAt(ds, Now());
}

QString TZulUtils::dateToFriendlyStringAt(TDateTime ds, TDateTime now)
{
    if (!IsValidDateTime(ds))
        return {};
    int year, month, day, hour, min, sec, msec;
    DecodeDateTime(ds, year, month, day, hour, min, sec, msec);
    int nowYear, nowMonth, nowDay;
    DecodeDate(now, nowYear, nowMonth, nowDay);

    const QString suffix = hour == 0 && min == 0
        ? QString()
        : QStringLiteral(", ") + twoDigits(hour) + QLatin1Char(':') + twoDigits(min);
    if (year == nowYear && month == nowMonth && day == nowDay)
        return QStringLiteral("dziś") + suffix;
    if (year == nowYear && month == nowMonth && nowDay == day + 1)
        return QStringLiteral("wczoraj") + suffix;
    const int64_t ahead = DateTimeToUnix(ds) - DateTimeToUnix(now);
    if (ahead > 0 && ahead < 7 * SecsPerDay)
        return nameOf(PolishIsoDaysLower, DayOfTheWeek(ds), QString()) + suffix;
    return DateTimeToStr(ds);
}

int32_t TZulUtils::DaysBetween(TDateTime Start, TDateTime Stop)
{
    if (!IsValidDateTime(Start) || !IsValidDateTime(Stop))
        return 0;
    return static_cast<int32_t>((DateTimeToUnix(Start) - DateTimeToUnix(Stop)) / SecsPerDay);
}

int32_t TZulUtils::DaysInMonth(TDateTime D)
{
    int year, month, day;
    DecodeDate(D, year, month, day);
    return DaysInAMonth(year, month);
}

int32_t TZulUtils::AgeCalc(TDateTime D1, TDateTime D2)
{
    if (!IsValidDateTime(D1) || !IsValidDateTime(D2))
        return 0;
    if (linearDays(D1) > linearDays(D2))
        std::swap(D1, D2);
    int y1, m1, d1, y2, m2, d2;
    DecodeDate(D1, y1, m1, d1);
    DecodeDate(D2, y2, m2, d2);
    const bool beforeAnniversary = m2 < m1 || (m2 == m1 && d2 < d1);
    return y2 - y1 - (beforeAnniversary ? 1 : 0);
}

TDateTime TZulUtils::getDate(const QString &S, TDateTime D)
{
    const TDateTime base = D <= 0 || !IsValidDateTime(D) ? Now() : D;
    const QString key = S.toLower();
    const TDateTime day = DateOf(base);
    int year, month, dayOfMonth;
    DecodeDate(base, year, month, dayOfMonth);

    if (key == QLatin1String("daystart") || key == QLatin1String("todaystart"))
        return day;
    if (key == QLatin1String("dayend") || key == QLatin1String("todayend"))
        return endOfDay(day);
    if (key == QLatin1String("monthstart"))
        return EncodeDate(year, month, 1);
    if (key == QLatin1String("monthend"))
        return endOfDay(EncodeDate(year, month, DaysInAMonth(year, month)));
    if (key == QLatin1String("yearstart"))
        return EncodeDate(year, 1, 1);
    if (key == QLatin1String("yearend"))
        return endOfDay(EncodeDate(year, 12, 31));
    if (key == QLatin1String("yesterdaystart"))
        return day - 1;
    if (key == QLatin1String("yesterdayend"))
        return endOfDay(day - 1);
    if (const int m = monthKeyword(key, QLatin1String("start")))
        return EncodeDate(year, m, 1);
    if (const int m = monthKeyword(key, QLatin1String("end")))
        return endOfDay(EncodeDate(year, m, DaysInAMonth(year, m)));
    return base;
}

QString TZulUtils::getDateSExt(const QString &S, TDateTime D, const QString &Lang)
{
    const QString key = S.toLower();
    const TDateTime m = getDate(key, D);
    int year, month, day, hour, min, sec, msec;
    DecodeDateTime(m, year, month, day, hour, min, sec, msec);

    if (key == QLatin1String("monthname"))
        return polishMonthName(month);
    if (key == QLatin1String("dayname"))
        return nameOf(PolishDays, DayOfWeek(m), QStringLiteral("Nieznany"));
    if (key == QLatin1String("dayshortname"))
        return nameOf(PolishShortDays, DayOfWeek(m), QStringLiteral("Nieznany"));
    if (key == QLatin1String("year"))
        return QString::number(year);
    if (key == QLatin1String("month"))
        return QString::number(month);
    if (key == QLatin1String("day"))
        return QString::number(day);
    if (key == QLatin1String("hour"))
        return QString::number(hour);
    if (key == QLatin1String("minute"))
        return QString::number(min);
    if (key == QLatin1String("second"))
        return QString::number(sec);
    if (key == QLatin1String("dayweek"))
        return QString::number(DayOfWeek(m));
    if (key == QLatin1String("monthyear")) {
        const QString lang = Lang.toUpper();
        const bool known = lang == QLatin1String("PL") || lang == QLatin1String("EN") || lang == QLatin1String("DE");
        return (known ? monthNameIn(lang, month) : DateTimeToStr(m)) + QLatin1Char(' ') + QString::number(year);
    }
    if (key == QLatin1String("datetimestr"))
        return QString::number(year) + twoDigits(month) + twoDigits(day) + twoDigits(hour) + twoDigits(min)
             + twoDigits(sec);
    return DateTimeToStr(m);
}

QString TZulUtils::getDateS(const QString &S, TDateTime D)
{
    return getDateSExt(S, D, QStringLiteral("PL"));
}

QString TZulUtils::detectDateStr(const QString &S)
{
    QString text = S.trimmed();
    const qsizetype split = dateTimeSplit(text);
    if (split >= 0)
        text.truncate(split);
    return normaliseDateForm(cutAtFirstOf(text, QLatin1String("+")).trimmed());
}

QString TZulUtils::detectTimeStr(const QString &S)
{
    const QString text = S.trimmed();
    if (text.isEmpty())
        return QStringLiteral("00:00:00");
    // Fractions of the second go, and so does a zone ("+01:00", "-05:00", "Z"):
    // the time stays on the clock it was written in.
    const QString clock = cutAtFirstOf(cutAtFirstOf(text, QLatin1String(".")), QLatin1String("+-Zz"));
    QStringList parts;
    ExplodeStr(parts, clock, QStringLiteral(":"), false);
    QStringList fields;
    for (const QString &part : parts)
        fields.append(twoDigits(S2I(part, 0)));
    switch (fields.size()) {
    case 3: return fields.join(QLatin1Char(':'));
    case 2: return fields.join(QLatin1Char(':')) + QStringLiteral(":00");
    case 1: return fields[0] + QStringLiteral(":00:00");
    default: return {};
    }
}

QString TZulUtils::detectDateTimeStr(const QString &S)
{
    const QString text = S.trimmed();
    const qsizetype split = dateTimeSplit(text);
    if (split < 0)
        return detectDateStr(text) + QLatin1Char(' ') + detectTimeStr(QString());
    return detectDateStr(text.left(split)) + QLatin1Char(' ') + detectTimeStr(text.mid(split + 1));
}

TDateTime TZulUtils::detectDate(const QString &S)
{
    TDateTime value = 0;
    return TryStrToDate(detectDateStr(S), value) ? value : 0;
}

TDateTime TZulUtils::detectDateTime(const QString &S)
{
    return S2DT(detectDateTimeStr(S), 0);
}
