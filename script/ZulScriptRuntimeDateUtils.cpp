// The DateUtils unit with Delphi's meaning. Spans between two moments are whole units of
// their distance, in either order; months and years count the average month (30.4375 days)
// and year (365.25 days), as Delphi does. Weeks are ISO 8601's: they start on Monday, and a
// week belongs to the year and the month that hold its Thursday.
#include "script/ZulScriptRuntimeDateUtils.h"

#include "script/ZulScriptHost.h"
#include "script/ZulScriptValue.h"

#include "core/ZulDateTime.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int64_t kMsPerDay = 86400000;
// 1970-01-01 as a date value.
constexpr double kUnixDateDelta = 25569.0;

[[noreturn]] void failEncode()
{
    throw TScriptValueError(QStringLiteral("EConvertError"), QStringLiteral("Invalid argument to date encode"));
}

TScriptSignature sig(int minArgs, int maxArgs, uint32_t varMask = 0)
{
    return {minArgs, maxArgs, varMask};
}

double moment(TScriptArgs &a, int i)
{
    return a[i].toDouble();
}

int64_t number(TScriptArgs &a, int i, int64_t lDefault)
{
    return a.count() > i ? a[i].toInt() : lDefault;
}

struct Parts
{
    int year, month, day, hour, minute, second, ms;
};

Parts partsOf(TDateTime lDt)
{
    Parts p{};
    DecodeDateTime(lDt, p.year, p.month, p.day, p.hour, p.minute, p.second, p.ms);
    return p;
}

TDateTime encode(int lYear, int lMonth, int lDay, int lHour = 0, int lMinute = 0, int lSecond = 0, int lMs = 0)
{
    TDateTime date, time;
    if (!TryEncodeDate(lYear, lMonth, lDay, date) || !TryEncodeTime(lHour, lMinute, lSecond, lMs, time))
        failEncode();
    return ComposeDateTime(date, time);
}

// A moment as milliseconds since the day 0, across the days before it as well.
int64_t milliseconds(TDateTime lDt)
{
    return int64_t(std::trunc(lDt)) * kMsPerDay + std::llround(std::fabs(lDt - std::trunc(lDt)) * double(kMsPerDay));
}

// Back to a date value: the day before day 0 carries its time as a positive fraction too.
TDateTime fromMilliseconds(int64_t lMs)
{
    int64_t day = lMs / kMsPerDay;
    int64_t rest = lMs % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --day;
    }
    const double time = double(rest) / double(kMsPerDay);
    return day < 0 ? double(day) - time : double(day) + time;
}

// The distance of two moments in milliseconds, never negative.
int64_t spanMs(TScriptArgs &a)
{
    return std::llabs(milliseconds(moment(a, 0)) - milliseconds(moment(a, 1)));
}

int sign(int64_t lValue)
{
    return lValue < 0 ? -1 : (lValue > 0 ? 1 : 0);
}

void addParts(TScriptLibrary &lib)
{
    const std::pair<const char *, int Parts::*> parts[] = {
        {"YearOf", &Parts::year},     {"MonthOf", &Parts::month},   {"DayOf", &Parts::day},
        {"HourOf", &Parts::hour},     {"MinuteOf", &Parts::minute}, {"SecondOf", &Parts::second},
        {"MilliSecondOf", &Parts::ms}};
    for (const auto &[name, field] : parts)
        lib.addFunction(QString::fromLatin1(name), sig(1, 1), [field](TScriptArgs &a) {
            return TScriptValue(int64_t(partsOf(moment(a, 0)).*field));
        });
    lib.addFunction(QStringLiteral("DateOf"), sig(1, 1), [](TScriptArgs &a) { return TScriptValue(DateOf(moment(a, 0))); });
    lib.addFunction(QStringLiteral("TimeOf"), sig(1, 1), [](TScriptArgs &a) { return TScriptValue(TimeOf(moment(a, 0))); });
    lib.addFunction(QStringLiteral("DayOfTheWeek"), sig(1, 1),
                    [](TScriptArgs &a) { return TScriptValue(int64_t(DayOfTheWeek(moment(a, 0)))); });
    lib.addFunction(QStringLiteral("DayOfTheYear"), sig(1, 1), [](TScriptArgs &a) {
        const TDateTime dt = moment(a, 0);
        return TScriptValue(int64_t(std::trunc(DateOf(dt)) - std::trunc(encode(partsOf(dt).year, 1, 1))) + 1);
    });
    lib.addFunction(QStringLiteral("IsLeapYear"), sig(1, 1),
                    [](TScriptArgs &a) { return TScriptValue(IsLeapYear(int(a[0].toInt()))); });
    lib.addFunction(QStringLiteral("IsInLeapYear"), sig(1, 1),
                    [](TScriptArgs &a) { return TScriptValue(IsLeapYear(partsOf(moment(a, 0)).year)); });
    lib.addFunction(QStringLiteral("DaysInAMonth"), sig(2, 2), [](TScriptArgs &a) {
        return TScriptValue(int64_t(DaysInAMonth(int(a[0].toInt()), int(a[1].toInt()))));
    });
    lib.addFunction(QStringLiteral("DaysInMonth"), sig(1, 1), [](TScriptArgs &a) {
        const Parts p = partsOf(moment(a, 0));
        return TScriptValue(int64_t(DaysInAMonth(p.year, p.month)));
    });
    lib.addFunction(QStringLiteral("DaysInYear"), sig(1, 1), [](TScriptArgs &a) {
        return TScriptValue(int64_t(IsLeapYear(partsOf(moment(a, 0)).year) ? 366 : 365));
    });
    lib.addFunction(QStringLiteral("EncodeDateTime"), sig(7, 7), [](TScriptArgs &a) {
        return TScriptValue(encode(int(a[0].toInt()), int(a[1].toInt()), int(a[2].toInt()), int(a[3].toInt()),
                                   int(a[4].toInt()), int(a[5].toInt()), int(a[6].toInt())));
    });
    lib.addFunction(QStringLiteral("DecodeDateTime"), sig(8, 8, 0b11111110), [](TScriptArgs &a) {
        const Parts p = partsOf(moment(a, 0));
        const int values[] = {p.year, p.month, p.day, p.hour, p.minute, p.second, p.ms};
        for (int i = 0; i < 7; ++i)
            a[i + 1] = TScriptValue(int64_t(values[i]));
        return TScriptValue();
    });
    lib.addFunction(QStringLiteral("IsValidDate"), sig(3, 3), [](TScriptArgs &a) {
        TDateTime d;
        return TScriptValue(TryEncodeDate(int(a[0].toInt()), int(a[1].toInt()), int(a[2].toInt()), d));
    });
}

// ---- Weeks

// The week a day lies in: its year, its number in that year and the day's number in the week.
struct Week
{
    int year, week, day;
};

// The Monday of the week of lDt, at midnight.
TDateTime mondayOf(TDateTime lDt)
{
    return std::trunc(DateOf(lDt)) - (DayOfTheWeek(lDt) - 1);
}

Week weekOf(TDateTime lDt)
{
    const TDateTime thursday = mondayOf(lDt) + 3;
    const int year = partsOf(thursday).year;
    return {year, int(thursday - encode(year, 1, 1)) / 7 + 1, DayOfTheWeek(lDt)};
}

// The week of the month that holds its Thursday: the month's year, the month and the week's number in it.
Week monthWeekOf(TDateTime lDt, int &lMonth)
{
    const Parts thursday = partsOf(mondayOf(lDt) + 3);
    lMonth = thursday.month;
    return {thursday.year, (thursday.day - 1) / 7 + 1, DayOfTheWeek(lDt)};
}

int weeksInAYear(int lYear)
{
    const int firstDay = DayOfTheWeek(encode(lYear, 1, 1));
    return firstDay == 4 || (firstDay == 3 && IsLeapYear(lYear)) ? 53 : 52;
}

bool tryEncodeDateWeek(int64_t lYear, int64_t lWeek, int64_t lDay, TDateTime &lOut)
{
    if (lYear < 1 || lYear > 9999 || lWeek < 1 || lWeek > weeksInAYear(int(lYear)) || lDay < 1 || lDay > 7)
        return false;
    lOut = mondayOf(encode(int(lYear), 1, 4)) + double((lWeek - 1) * 7 + lDay - 1);
    return true;
}

TDateTime encodeDateWeek(TScriptArgs &a, int64_t lDefaultDay)
{
    const int64_t year = a[0].toInt(), week = a[1].toInt(), day = number(a, 2, lDefaultDay);
    TDateTime out;
    if (!tryEncodeDateWeek(year, week, day, out))
        throw TScriptValueError(QStringLiteral("EConvertError"),
                                QStringLiteral("(%1, %2, %3) is not a valid DateWeek triplet").arg(year).arg(week).arg(day));
    return out;
}

bool tryEncodeDateMonthWeek(int64_t lYear, int64_t lMonth, int64_t lWeek, int64_t lDay, TDateTime &lOut)
{
    if (lYear < 1 || lYear > 9999 || lMonth < 1 || lMonth > 12 || lWeek < 1 || lWeek > 5 || lDay < 1 || lDay > 7)
        return false;
    const TDateTime first = encode(int(lYear), int(lMonth), 1);
    const TDateTime firstThursday = first + double((4 - DayOfTheWeek(first) + 7) % 7);
    lOut = firstThursday - 3 + double((lWeek - 1) * 7 + lDay - 1);
    return true;
}

void addWeeks(TScriptLibrary &lib)
{
    for (const char *name : {"WeekOf", "WeekOfTheYear"})
        lib.addFunction(QString::fromLatin1(name), sig(1, 2, 0b10), [](TScriptArgs &a) {
            const Week w = weekOf(moment(a, 0));
            if (a.count() > 1)
                a[1] = TScriptValue(int64_t(w.year));
            return TScriptValue(int64_t(w.week));
        });
    lib.addFunction(QStringLiteral("WeekOfTheMonth"), sig(1, 3, 0b110), [](TScriptArgs &a) {
        int month = 0;
        const Week w = monthWeekOf(moment(a, 0), month);
        if (a.count() > 1)
            a[1] = TScriptValue(int64_t(w.year));
        if (a.count() > 2)
            a[2] = TScriptValue(int64_t(month));
        return TScriptValue(int64_t(w.week));
    });
    lib.addFunction(QStringLiteral("DecodeDateWeek"), sig(4, 4, 0b1110), [](TScriptArgs &a) {
        const Week w = weekOf(moment(a, 0));
        a[1] = TScriptValue(int64_t(w.year));
        a[2] = TScriptValue(int64_t(w.week));
        a[3] = TScriptValue(int64_t(w.day));
        return TScriptValue();
    });
    lib.addFunction(QStringLiteral("DecodeDateMonthWeek"), sig(5, 5, 0b11110), [](TScriptArgs &a) {
        int month = 0;
        const Week w = monthWeekOf(moment(a, 0), month);
        a[1] = TScriptValue(int64_t(w.year));
        a[2] = TScriptValue(int64_t(month));
        a[3] = TScriptValue(int64_t(w.week));
        a[4] = TScriptValue(int64_t(w.day));
        return TScriptValue();
    });
    lib.addFunction(QStringLiteral("WeeksInAYear"), sig(1, 1), [](TScriptArgs &a) {
        const int64_t year = a[0].toInt();
        if (year < 1 || year > 9999)
            failEncode();
        return TScriptValue(int64_t(weeksInAYear(int(year))));
    });
    lib.addFunction(QStringLiteral("WeeksInYear"), sig(1, 1),
                    [](TScriptArgs &a) { return TScriptValue(int64_t(weeksInAYear(partsOf(moment(a, 0)).year))); });
    lib.addFunction(QStringLiteral("NthDayOfWeek"), sig(1, 1),
                    [](TScriptArgs &a) { return TScriptValue(int64_t((partsOf(moment(a, 0)).day - 1) / 7 + 1)); });
    lib.addFunction(QStringLiteral("StartOfTheWeek"), sig(1, 1),
                    [](TScriptArgs &a) { return TScriptValue(mondayOf(moment(a, 0))); });
    lib.addFunction(QStringLiteral("EndOfTheWeek"), sig(1, 1), [](TScriptArgs &a) {
        const Parts sunday = partsOf(mondayOf(moment(a, 0)) + 6);
        return TScriptValue(encode(sunday.year, sunday.month, sunday.day, 23, 59, 59, 999));
    });
    lib.addFunction(QStringLiteral("EncodeDateWeek"), sig(2, 3),
                    [](TScriptArgs &a) { return TScriptValue(encodeDateWeek(a, 1)); });
    lib.addFunction(QStringLiteral("StartOfAWeek"), sig(2, 3),
                    [](TScriptArgs &a) { return TScriptValue(encodeDateWeek(a, 1)); });
    lib.addFunction(QStringLiteral("EndOfAWeek"), sig(2, 3), [](TScriptArgs &a) {
        const Parts day = partsOf(encodeDateWeek(a, 7));
        return TScriptValue(encode(day.year, day.month, day.day, 23, 59, 59, 999));
    });
    lib.addFunction(QStringLiteral("TryEncodeDateWeek"), sig(3, 4, 0b100), [](TScriptArgs &a) {
        TDateTime out;
        if (!tryEncodeDateWeek(a[0].toInt(), a[1].toInt(), number(a, 3, 1), out))
            return TScriptValue(false);
        a[2] = TScriptValue(out);
        return TScriptValue(true);
    });
    lib.addFunction(QStringLiteral("EncodeDateMonthWeek"), sig(4, 4), [](TScriptArgs &a) {
        TDateTime out;
        if (!tryEncodeDateMonthWeek(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt(), out))
            throw TScriptValueError(QStringLiteral("EConvertError"),
                                    QStringLiteral("(%1, %2, %3, %4) is not a valid DateMonthWeek quad")
                                        .arg(a[0].toInt()).arg(a[1].toInt()).arg(a[2].toInt()).arg(a[3].toInt()));
        return TScriptValue(out);
    });
    lib.addFunction(QStringLiteral("TryEncodeDateMonthWeek"), sig(5, 5, 0b10000), [](TScriptArgs &a) {
        TDateTime out;
        if (!tryEncodeDateMonthWeek(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt(), out))
            return TScriptValue(false);
        a[4] = TScriptValue(out);
        return TScriptValue(true);
    });
}

void addDays(TScriptLibrary &lib)
{
    lib.addFunction(QStringLiteral("Today"), sig(0, 0), [](TScriptArgs &) { return TScriptValue(Date()); });
    lib.addFunction(QStringLiteral("Yesterday"), sig(0, 0), [](TScriptArgs &) { return TScriptValue(Date() - 1); });
    lib.addFunction(QStringLiteral("Tomorrow"), sig(0, 0), [](TScriptArgs &) { return TScriptValue(Date() + 1); });
    lib.addFunction(QStringLiteral("IsToday"), sig(1, 1),
                    [](TScriptArgs &a) { return TScriptValue(DateOf(moment(a, 0)) == Date()); });
    lib.addFunction(QStringLiteral("StartOfTheDay"), sig(1, 1),
                    [](TScriptArgs &a) { return TScriptValue(DateOf(moment(a, 0))); });
    lib.addFunction(QStringLiteral("EndOfTheDay"), sig(1, 1), [](TScriptArgs &a) {
        const Parts p = partsOf(moment(a, 0));
        return TScriptValue(encode(p.year, p.month, p.day, 23, 59, 59, 999));
    });
    lib.addFunction(QStringLiteral("StartOfTheMonth"), sig(1, 1), [](TScriptArgs &a) {
        const Parts p = partsOf(moment(a, 0));
        return TScriptValue(encode(p.year, p.month, 1));
    });
    lib.addFunction(QStringLiteral("EndOfTheMonth"), sig(1, 1), [](TScriptArgs &a) {
        const Parts p = partsOf(moment(a, 0));
        return TScriptValue(encode(p.year, p.month, DaysInAMonth(p.year, p.month), 23, 59, 59, 999));
    });
    lib.addFunction(QStringLiteral("StartOfTheYear"), sig(1, 1),
                    [](TScriptArgs &a) { return TScriptValue(encode(partsOf(moment(a, 0)).year, 1, 1)); });
    lib.addFunction(QStringLiteral("EndOfTheYear"), sig(1, 1), [](TScriptArgs &a) {
        return TScriptValue(encode(partsOf(moment(a, 0)).year, 12, 31, 23, 59, 59, 999));
    });
}

void addSteps(TScriptLibrary &lib)
{
    const std::pair<const char *, int64_t> steps[] = {{"IncWeek", 7 * kMsPerDay}, {"IncHour", 3600000},
                                                      {"IncMinute", 60000},       {"IncSecond", 1000},
                                                      {"IncMilliSecond", 1}};
    for (const auto &[name, unit] : steps)
        lib.addFunction(QString::fromLatin1(name), sig(1, 2), [unit](TScriptArgs &a) {
            const int64_t by = number(a, 1, 1);
            if (std::llabs(by) > (int64_t(1) << 50) / unit) // past any moment a date can hold
                failEncode();
            return TScriptValue(fromMilliseconds(milliseconds(moment(a, 0)) + by * unit));
        });
    lib.addFunction(QStringLiteral("IncYear"), sig(1, 2), [](TScriptArgs &a) {
        const Parts p = partsOf(moment(a, 0));
        const int64_t year = p.year + number(a, 1, 1);
        if (year < 1 || year > 9999)
            failEncode();
        return TScriptValue(encode(int(year), p.month, std::min(p.day, DaysInAMonth(int(year), p.month)), p.hour,
                                   p.minute, p.second, p.ms));
    });
}

void addSpans(TScriptLibrary &lib)
{
    const std::pair<const char *, double> spans[] = {
        {"MilliSecondsBetween", 1.0},         {"SecondsBetween", 1000.0},
        {"MinutesBetween", 60000.0},          {"HoursBetween", 3600000.0},
        {"DaysBetween", double(kMsPerDay)},   {"WeeksBetween", 7.0 * double(kMsPerDay)},
        {"MonthsBetween", 30.4375 * double(kMsPerDay)}, {"YearsBetween", 365.25 * double(kMsPerDay)}};
    for (const auto &[name, unit] : spans)
        lib.addFunction(QString::fromLatin1(name), sig(2, 2), [unit](TScriptArgs &a) {
            return TScriptValue(int64_t(std::trunc(double(spanMs(a)) / unit)));
        });
    lib.addFunction(QStringLiteral("CompareDateTime"), sig(2, 2), [](TScriptArgs &a) {
        return TScriptValue(int64_t(sign(milliseconds(moment(a, 0)) - milliseconds(moment(a, 1)))));
    });
    lib.addFunction(QStringLiteral("CompareDate"), sig(2, 2), [](TScriptArgs &a) {
        return TScriptValue(int64_t(sign(int64_t(std::trunc(moment(a, 0))) - int64_t(std::trunc(moment(a, 1))))));
    });
    lib.addFunction(QStringLiteral("CompareTime"), sig(2, 2), [](TScriptArgs &a) {
        return TScriptValue(int64_t(sign(milliseconds(TimeOf(moment(a, 0))) - milliseconds(TimeOf(moment(a, 1))))));
    });
    lib.addFunction(QStringLiteral("SameDateTime"), sig(2, 2), [](TScriptArgs &a) {
        return TScriptValue(milliseconds(moment(a, 0)) == milliseconds(moment(a, 1)));
    });
    lib.addFunction(QStringLiteral("SameDate"), sig(2, 2), [](TScriptArgs &a) {
        return TScriptValue(std::trunc(moment(a, 0)) == std::trunc(moment(a, 1)));
    });
    lib.addFunction(QStringLiteral("SameTime"), sig(2, 2), [](TScriptArgs &a) {
        return TScriptValue(milliseconds(TimeOf(moment(a, 0))) == milliseconds(TimeOf(moment(a, 1))));
    });
    lib.addFunction(QStringLiteral("DateTimeToUnix"), sig(1, 1), [](TScriptArgs &a) {
        // Whole seconds from 1970 on, toward it for a moment before.
        return TScriptValue((milliseconds(moment(a, 0)) - milliseconds(kUnixDateDelta)) / 1000);
    });
    lib.addFunction(QStringLiteral("UnixToDateTime"), sig(1, 1), [](TScriptArgs &a) {
        const int64_t seconds = a[0].toInt();
        if (std::llabs(seconds) > int64_t(1) << 50)
            failEncode();
        return TScriptValue(fromMilliseconds(milliseconds(kUnixDateDelta) + seconds * 1000));
    });
}

} // namespace

void ScriptAddDateUtils(TScriptLibrary &lib)
{
    addParts(lib);
    addDays(lib);
    addWeeks(lib);
    addSteps(lib);
    addSpans(lib);
}
