// Calendar arithmetic on TDateTime, its process-format texts and its QDateTime
// conversions. Every moment is first rounded to the millisecond and split into whole
// days and milliseconds of the day, so that fields, texts and day numbers agree.
#include "core/ZulDateTime.h"

#include "core/ZulFormatSettings.h"

#include <QStringView>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int64_t MSecsPerDay = 86400000;
// Day 1 is 0001-01-01; day 693594 is 1899-12-30, the moment 0.
constexpr int64_t DateDelta = 693594;
constexpr int64_t FirstDay = -693593; // 0001-01-01
constexpr int64_t LastDay = 2958465;  // 9999-12-31

constexpr int D1 = 365;
constexpr int D4 = D1 * 4 + 1;
constexpr int D100 = D4 * 25 - 1;
constexpr int D400 = D100 * 4 + 1;

constexpr int MonthDays[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// A moment rounded to the millisecond: whole days from 1899-12-30 (counted toward
// zero) and the milliseconds of the day.
struct Stamp
{
    int64_t days = 0;
    int64_t msOfDay = 0;
};

struct Fields
{
    int year = 0, month = 0, day = 0;
    int hour = 0, min = 0, sec = 0, msec = 0;
};

bool toStamp(TDateTime dt, Stamp &out)
{
    // The range test comes first so that the product below always fits an int64.
    if (!std::isfinite(dt) || dt <= FirstDay - 1 || dt >= LastDay + 1)
        return false;
    const int64_t ms = std::llround(dt * MSecsPerDay);
    const int64_t days = ms / MSecsPerDay;
    if (days < FirstDay || days > LastDay)
        return false;
    out.days = days;
    out.msOfDay = std::llabs(ms) % MSecsPerDay;
    return true;
}

void civilFromDays(int64_t days, Fields &f)
{
    int64_t t = days + DateDelta - 1; // days since 0001-01-01
    int year = 1 + 400 * static_cast<int>(t / D400);
    t %= D400;
    int64_t i = t / D100;
    int64_t d = t % D100;
    if (i == 4) { // the last day of a 400-year cycle
        --i;
        d += D100;
    }
    year += static_cast<int>(i) * 100;
    year += static_cast<int>(d / D4) * 4;
    d %= D4;
    i = d / D1;
    d %= D1;
    if (i == 4) { // the last day of a leap cycle
        --i;
        d += D1;
    }
    year += static_cast<int>(i);
    const int *table = MonthDays[IsLeapYear(year) ? 1 : 0];
    int month = 0;
    while (d >= table[month])
        d -= table[month++];
    f.year = year;
    f.month = month + 1;
    f.day = static_cast<int>(d) + 1;
}

void clockFromMs(int64_t msOfDay, Fields &f)
{
    f.hour = static_cast<int>(msOfDay / 3600000);
    f.min = static_cast<int>(msOfDay / 60000 % 60);
    f.sec = static_cast<int>(msOfDay / 1000 % 60);
    f.msec = static_cast<int>(msOfDay % 1000);
}

Fields fieldsOf(const Stamp &s)
{
    Fields f;
    civilFromDays(s.days, f);
    clockFromMs(s.msOfDay, f);
    return f;
}

// value (0 or more) in decimal, padded with zeros to width digits.
void appendNumber(QString &out, int value, int width)
{
    char digits[12];
    const char *const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (auto i = end - digits; i < width; ++i)
        out += QLatin1Char('0');
    out += QLatin1StringView(digits, end);
}

void appendFormatted(QString &out, const QString &pattern, const Fields &f)
{
    const qsizetype size = pattern.size();
    for (qsizetype i = 0; i < size;) {
        const QChar c = pattern[i].toLower();
        qsizetype run = 1;
        while (i + run < size && pattern[i + run].toLower() == c)
            ++run;
        switch (c.unicode()) {
        case 'y': // "y" and "yy" write two digits, longer runs the full year
            if (run <= 2)
                appendNumber(out, f.year % 100, 2);
            else
                appendNumber(out, f.year, 4);
            i += run;
            continue;
        case 'm': case 'd': case 'h': case 'n': case 's': {
            const int value = c == QLatin1Char('m') ? f.month : c == QLatin1Char('d') ? f.day
                            : c == QLatin1Char('h') ? f.hour : c == QLatin1Char('n') ? f.min : f.sec;
            const qsizetype used = run >= 2 ? 2 : 1;
            appendNumber(out, value, static_cast<int>(used));
            i += used;
            continue;
        }
        case 'z': {
            const qsizetype used = run >= 3 ? 3 : 1;
            appendNumber(out, f.msec, used == 3 ? 3 : 1);
            i += used;
            continue;
        }
        default:
            out += pattern[i];
            ++i;
        }
    }
}

// A forward reader over a date or time text.
class Scanner
{
public:
    explicit Scanner(QStringView text) : fText(text) {}

    bool atEnd() const { return fPos >= fText.size(); }

    bool skip(QChar c)
    {
        if (atEnd() || fText[fPos] != c)
            return false;
        ++fPos;
        return true;
    }

    // Skips blanks; true when there was at least one.
    bool skipBlanks()
    {
        const qsizetype start = fPos;
        while (!atEnd() && fText[fPos] == QLatin1Char(' '))
            ++fPos;
        return fPos > start;
    }

    // Reads a run of minDigits to maxDigits ASCII digits that no further digit follows.
    bool number(int minDigits, int maxDigits, int &value, int &digits)
    {
        value = 0;
        digits = 0;
        while (!atEnd() && isDigit(fText[fPos])) {
            if (++digits > maxDigits)
                return false;
            value = value * 10 + (fText[fPos].unicode() - '0');
            ++fPos;
        }
        return digits >= minDigits;
    }

    bool number(int minDigits, int maxDigits, int &value)
    {
        int digits = 0;
        return number(minDigits, maxDigits, value, digits);
    }

private:
    static bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

    QStringView fText;
    qsizetype fPos = 0;
};

// The order of year, month and day in the process short date format, as the
// letters 'y', 'm' and 'd'; year-month-day when the format lacks one of them.
void dateOrder(char order[3], const TZulFormatSettings &settings)
{
    const QString &format = settings.ShortDateFormat;
    const qsizetype y = format.indexOf(QLatin1Char('y'), 0, Qt::CaseInsensitive);
    const qsizetype m = format.indexOf(QLatin1Char('m'), 0, Qt::CaseInsensitive);
    const qsizetype d = format.indexOf(QLatin1Char('d'), 0, Qt::CaseInsensitive);
    order[0] = 'y';
    order[1] = 'm';
    order[2] = 'd';
    if (y < 0 || m < 0 || d < 0)
        return;
    if (d < m && m < y) {
        order[0] = 'd';
        order[2] = 'y';
    } else if (m < d && d < y) {
        order[0] = 'm';
        order[1] = 'd';
        order[2] = 'y';
    }
}

bool scanDate(Scanner &in, TDateTime &out, const TZulFormatSettings &settings)
{
    char order[3];
    dateOrder(order, settings);
    const QChar separator = settings.DateSeparator;
    int year = 0, month = 0, day = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && !in.skip(separator))
            return false;
        const bool ok = order[i] == 'y' ? in.number(4, 4, year)
                      : order[i] == 'm' ? in.number(1, 2, month) : in.number(1, 2, day);
        if (!ok)
            return false;
    }
    return TryEncodeDate(year, month, day, out);
}

bool scanTime(Scanner &in, TDateTime &out, const TZulFormatSettings &settings)
{
    int hour = 0, min = 0, sec = 0, msec = 0;
    if (!in.number(1, 2, hour) || !in.skip(settings.TimeSeparator) || !in.number(1, 2, min))
        return false;
    if (in.skip(settings.TimeSeparator)) {
        if (!in.number(1, 2, sec))
            return false;
        int digits = 0;
        if (in.skip(settings.TimeSeparator)) {
            if (!in.number(1, 3, msec))
                return false;
        } else if (in.skip(settings.DecimalSeparator)) {
            if (!in.number(1, 3, msec, digits))
                return false;
            for (; digits < 3; ++digits)
                msec *= 10;
        }
    }
    return TryEncodeTime(hour, min, sec, msec, out);
}

} // namespace

// The zone's offset from UTC is looked up once a second on each thread: the lookup reads the
// status of the system's zone file, and the log writes many lines a second. An offset changes
// only at a whole second, so the moment is the one the zone gives.
TDateTime Now()
{
    thread_local int64_t cachedSecond = INT64_MIN;
    thread_local int64_t offsetMs = 0;
    const int64_t ms = QDateTime::currentMSecsSinceEpoch();
    const int64_t second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (second != cachedSecond) {
        offsetMs = int64_t(QDateTime::fromMSecsSinceEpoch(second * 1000).offsetFromUtc()) * 1000;
        cachedSecond = second;
    }
    const int64_t local = ms + offsetMs;
    const int64_t days = local >= 0 ? local / MSecsPerDay : (local - MSecsPerDay + 1) / MSecsPerDay;
    return ComposeDateTime(UnixDateDelta + TDateTime(days), TDateTime(local - days * MSecsPerDay) / MSecsPerDay);
}

TDateTime Date()
{
    return DateOf(Now());
}

bool IsValidDateTime(TDateTime dt)
{
    Stamp s;
    return toStamp(dt, s);
}

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return 0;
    return MonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime &out)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    const int *table = MonthDays[IsLeapYear(year) ? 1 : 0];
    int64_t dayOfYear = day;
    for (int i = 0; i < month - 1; ++i)
        dayOfYear += table[i];
    const int64_t y = year - 1;
    out = static_cast<TDateTime>(y * 365 + y / 4 - y / 100 + y / 400 + dayOfYear - DateDelta);
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &out)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    out = static_cast<TDateTime>(((hour * 60 + min) * 60 + sec) * 1000 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime out = 0;
    return TryEncodeDate(year, month, day, out) ? out : 0;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime out = 0;
    return TryEncodeTime(hour, min, sec, msec, out) ? out : 0;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    TDateTime date = 0;
    TDateTime time = 0;
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, min, sec, msec, time))
        return 0;
    return ComposeDateTime(date, time);
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    return date < 0 ? date - time : date + time;
}

void DecodeDate(TDateTime dt, int &year, int &month, int &day)
{
    int hour, min, sec, msec;
    DecodeDateTime(dt, year, month, day, hour, min, sec, msec);
}

void DecodeTime(TDateTime dt, int &hour, int &min, int &sec, int &msec)
{
    int year, month, day;
    DecodeDateTime(dt, year, month, day, hour, min, sec, msec);
}

void DecodeDateTime(TDateTime dt, int &year, int &month, int &day,
                    int &hour, int &min, int &sec, int &msec)
{
    Stamp s;
    const Fields f = toStamp(dt, s) ? fieldsOf(s) : Fields{};
    year = f.year;
    month = f.month;
    day = f.day;
    hour = f.hour;
    min = f.min;
    sec = f.sec;
    msec = f.msec;
}

TDateTime DateOf(TDateTime dt)
{
    Stamp s;
    return toStamp(dt, s) ? static_cast<TDateTime>(s.days) : 0;
}

TDateTime TimeOf(TDateTime dt)
{
    Stamp s;
    return toStamp(dt, s) ? static_cast<TDateTime>(s.msOfDay) / MSecsPerDay : 0;
}

int DayOfWeek(TDateTime dt)
{
    Stamp s;
    return toStamp(dt, s) ? static_cast<int>((s.days + DateDelta) % 7) + 1 : 0;
}

int DayOfTheWeek(TDateTime dt)
{
    Stamp s;
    return toStamp(dt, s) ? static_cast<int>((s.days + DateDelta - 1) % 7) + 1 : 0;
}

QDateTime DateTimeToQDateTime(TDateTime dt)
{
    Stamp s;
    if (!toStamp(dt, s))
        return {};
    const Fields f = fieldsOf(s);
    const QDate date(f.year, f.month, f.day);
    const QTime time(f.hour, f.min, f.sec, f.msec);
    const QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid())
        return local;
    // A clock time that a daylight-saving change skips: read with the offset in force
    // the day before, it lands as far past the gap as it stood inside it.
    const QDateTime dayBefore(date.addDays(-1), time, Qt::LocalTime);
    const int offset = dayBefore.isValid() ? dayBefore.offsetFromUtc() : 0;
    return QDateTime(date, time, Qt::UTC).addSecs(-offset).toLocalTime();
}

TDateTime QDateTimeToDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    const QDate d = dt.date();
    const QTime t = dt.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

QString FormatDateTime(const QString &pattern, TDateTime dt)
{
    Stamp s;
    if (!toStamp(dt, s))
        return {};
    QString out;
    out.reserve(pattern.size() + 4);
    appendFormatted(out, pattern, fieldsOf(s));
    return out;
}

QString DateToStr(TDateTime dt)
{
    return FormatDateTime(ZulFormatSettings().ShortDateFormat, dt);
}

QString TimeToStr(TDateTime dt)
{
    return FormatDateTime(ZulFormatSettings().LongTimeFormat, dt);
}

QString DateTimeToStr(TDateTime dt)
{
    Stamp s;
    if (!toStamp(dt, s))
        return {};
    const Fields f = fieldsOf(s);
    QString out;
    appendFormatted(out, ZulFormatSettings().ShortDateFormat, f);
    if (s.msOfDay != 0) {
        out += QLatin1Char(' ');
        appendFormatted(out, ZulFormatSettings().LongTimeFormat, f);
    }
    return out;
}

bool TryStrToDate(const QString &text, TDateTime &out)
{
    return TryStrToDate(text, out, ZulFormatSettings());
}

bool TryStrToDate(const QString &text, TDateTime &out, const TZulFormatSettings &settings)
{
    Scanner in(QStringView(text).trimmed());
    TDateTime date = 0;
    if (!scanDate(in, date, settings) || !in.atEnd())
        return false;
    out = date;
    return true;
}

bool TryStrToDateTime(const QString &text, TDateTime &out)
{
    return TryStrToDateTime(text, out, ZulFormatSettings());
}

bool TryStrToDateTime(const QString &text, TDateTime &out, const TZulFormatSettings &settings)
{
    Scanner in(QStringView(text).trimmed());
    TDateTime date = 0;
    TDateTime time = 0;
    if (!scanDate(in, date, settings))
        return false;
    if (!in.atEnd() && (!in.skipBlanks() || !scanTime(in, time, settings) || !in.atEnd()))
        return false;
    out = ComposeDateTime(date, time);
    return true;
}
