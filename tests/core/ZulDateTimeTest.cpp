#include "core/ZulDateTime.h"

#include <gtest/gtest.h>

#include <thread>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Fields
{
    int year, month, day, hour, min, sec, msec;
};

Fields decode(TDateTime dt)
{
    Fields f{};
    DecodeDateTime(dt, f.year, f.month, f.day, f.hour, f.min, f.sec, f.msec);
    return f;
}

void expectFields(TDateTime dt, const Fields &want, const char *what)
{
    const Fields got = decode(dt);
    EXPECT_EQ(got.year, want.year) << what;
    EXPECT_EQ(got.month, want.month) << what;
    EXPECT_EQ(got.day, want.day) << what;
    EXPECT_EQ(got.hour, want.hour) << what;
    EXPECT_EQ(got.min, want.min) << what;
    EXPECT_EQ(got.sec, want.sec) << what;
    EXPECT_EQ(got.msec, want.msec) << what;
}

const double NotMoments[] = {
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    1e300,
    -1e300,
    2958466.0,  // 10000-01-01
    -693594.0,  // 0000-12-31
    2958465.9999999995, // rounds to 10000-01-01
};

} // namespace

TEST(ZulDateTime, EncodesDaysCountedFrom30December1899)
{
    struct Case { int y, m, d; double serial; };
    const Case cases[] = {
        {1899, 12, 30, 0},        {1899, 12, 29, -1},      {1900, 1, 1, 2},
        {1970, 1, 1, 25569},      {2000, 2, 29, 36585},    {2021, 3, 15, 44270},
        {2024, 2, 29, 45351},     {2100, 3, 1, 73110},     {1600, 2, 29, -109512},
        {1, 1, 1, -693593},       {9999, 12, 31, 2958465},
    };
    for (const Case &c : cases) {
        TDateTime out = -7;
        ASSERT_TRUE(TryEncodeDate(c.y, c.m, c.d, out)) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(out, c.serial) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial);
    }
}

TEST(ZulDateTime, RefusesFieldsOutOfRangeAndLeavesTheResultUntouched)
{
    struct Case { int y, m, d; };
    const Case dates[] = {{2023, 2, 29}, {1900, 2, 29}, {2021, 13, 1}, {2021, 0, 1},
                          {2021, 4, 31}, {2021, 1, 0}, {0, 1, 1}, {10000, 1, 1}, {-5, 1, 1}};
    for (const Case &c : dates) {
        TDateTime out = 42;
        EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, out)) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(out, 42);
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), 0);
        EXPECT_EQ(EncodeDateTime(c.y, c.m, c.d, 10, 0, 0, 0), 0);
    }
    struct Time { int h, n, s, ms; };
    const Time times[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
    for (const Time &t : times) {
        TDateTime out = 42;
        EXPECT_FALSE(TryEncodeTime(t.h, t.n, t.s, t.ms, out));
        EXPECT_EQ(out, 42);
        EXPECT_EQ(EncodeTime(t.h, t.n, t.s, t.ms), 0);
        EXPECT_EQ(EncodeDateTime(2021, 3, 15, t.h, t.n, t.s, t.ms), 0);
    }
}

TEST(ZulDateTime, DecodesEveryDayAsQtsCalendarDoes)
{
    // Qt's proleptic Gregorian calendar is the independent reference; the Julian day
    // of 1899-12-30 is 2415019. Steps of 97 days cross every leap rule, plus the days
    // around the century and 400-year boundaries.
    std::vector<int64_t> days;
    for (int64_t n = -693593; n <= 2958465; n += 97)
        days.push_back(n);
    for (int64_t n : {-693593LL, -109512LL, -109511LL, 0LL, 36525LL, 36891LL, 36892LL, 73109LL, 73110LL, 2958465LL})
        days.push_back(n);
    for (int64_t n : days) {
        const QDate q = QDate::fromJulianDay(2415019 + n);
        int y = 0, m = 0, d = 0;
        const double day = static_cast<double>(n);
        DecodeDate(n < 0 ? day - 0.75 : day + 0.75, y, m, d);
        ASSERT_EQ(QDate(y, m, d), q) << "day " << n;
        ASSERT_EQ(DayOfTheWeek(day), q.dayOfWeek()) << "day " << n;
        ASSERT_EQ(DayOfWeek(day), q.dayOfWeek() % 7 + 1) << "day " << n;
        ASSERT_EQ(EncodeDate(q.year(), q.month(), q.day()), day) << "day " << n;
    }
}

TEST(ZulDateTime, NumbersTheWeekdaysFromSundayAndIsoFromMonday)
{
    const TDateTime sunday = EncodeDate(2021, 3, 14);
    EXPECT_EQ(DayOfWeek(sunday), 1);
    EXPECT_EQ(DayOfTheWeek(sunday), 7);
    EXPECT_EQ(DayOfWeek(sunday + 1.5), 2);
    EXPECT_EQ(DayOfTheWeek(sunday + 1.5), 1);
    EXPECT_EQ(DayOfWeek(0), 7); // 1899-12-30 was a Saturday
}

TEST(ZulDateTime, DecodesTheTimeOfDayToTheExactMillisecond)
{
    expectFields(EncodeTime(23, 59, 59, 59), {1899, 12, 30, 23, 59, 59, 59}, "end-of-day keyword time");
    expectFields(EncodeDateTime(2024, 2, 29, 23, 59, 59, 59), {2024, 2, 29, 23, 59, 59, 59}, "leap day end");
    expectFields(EncodeDateTime(9999, 12, 31, 23, 59, 59, 999), {9999, 12, 31, 23, 59, 59, 999}, "last moment");
    expectFields(EncodeDateTime(1, 1, 1, 0, 0, 0, 1), {1, 1, 1, 0, 0, 0, 1}, "first day");
    // Under half a millisecond before midnight belongs to the next day.
    expectFields(44270.9999999999, {2021, 3, 16, 0, 0, 0, 0}, "rounds into the next day");
    for (int ms = 0; ms < 86400000; ms += 86399) {
        const TDateTime t = EncodeTime(ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
        const Fields f = decode(44270 + t);
        ASSERT_EQ(((f.hour * 60 + f.min) * 60 + f.sec) * 1000 + f.msec, ms);
    }
}

TEST(ZulDateTime, CountsTheTimeUpwardOnDaysBefore1899)
{
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    EXPECT_EQ(EncodeDateTime(1899, 12, 28, 18, 0, 0, 0), -2.75);
    expectFields(-1.25, {1899, 12, 29, 6, 0, 0, 0}, "-1.25");
    expectFields(-0.5, {1899, 12, 30, 12, 0, 0, 0}, "-0.5");
    EXPECT_EQ(DateOf(-1.25), -1);
    EXPECT_EQ(TimeOf(-1.25), 0.25);
    EXPECT_EQ(ComposeDateTime(-1, 0.25), -1.25);
    EXPECT_EQ(ComposeDateTime(3, 0.25), 3.25);
    EXPECT_EQ(DateTimeToStr(-1.25), QStringLiteral("1899-12-29 06:00:00"));
}

TEST(ZulDateTime, AnswersZeroResultsForValuesThatAreNoMoment)
{
    for (const double v : NotMoments) {
        EXPECT_FALSE(IsValidDateTime(v)) << v;
        expectFields(v, {0, 0, 0, 0, 0, 0, 0}, "not a moment");
        EXPECT_EQ(DateOf(v), 0) << v;
        EXPECT_EQ(TimeOf(v), 0) << v;
        EXPECT_EQ(DayOfWeek(v), 0) << v;
        EXPECT_EQ(DayOfTheWeek(v), 0) << v;
        EXPECT_TRUE(DateTimeToStr(v).isEmpty()) << v;
        EXPECT_TRUE(DateToStr(v).isEmpty()) << v;
        EXPECT_TRUE(FormatDateTime(QStringLiteral("yyyy"), v).isEmpty()) << v;
        EXPECT_FALSE(DateTimeToQDateTime(v).isValid()) << v;
    }
    EXPECT_TRUE(IsValidDateTime(2958465.9999));
    EXPECT_TRUE(IsValidDateTime(-693593.9999));
}

TEST(ZulDateTime, WritesTextsInTheProcessFormatLeavingOutMidnight)
{
    struct Case { TDateTime dt; const char *dateTime; const char *date; const char *time; };
    const Case cases[] = {
        {EncodeDate(2021, 3, 15), "2021-03-15", "2021-03-15", "00:00:00"},
        {EncodeDateTime(2021, 3, 5, 9, 5, 7, 0), "2021-03-05 09:05:07", "2021-03-05", "09:05:07"},
        {EncodeDateTime(2021, 3, 15, 0, 0, 0, 5), "2021-03-15 00:00:00", "2021-03-15", "00:00:00"},
        {EncodeDate(99, 1, 2), "0099-01-02", "0099-01-02", "00:00:00"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DateTimeToStr(c.dt), QString::fromUtf8(c.dateTime));
        EXPECT_EQ(DateToStr(c.dt), QString::fromUtf8(c.date));
        EXPECT_EQ(TimeToStr(c.dt), QString::fromUtf8(c.time));
    }
}

TEST(ZulDateTime, FormatsEachPatternLetterAndCopiesTheRest)
{
    const TDateTime dt = EncodeDateTime(2021, 3, 5, 9, 4, 7, 8);
    struct Case { const char *pattern; const char *text; };
    const Case cases[] = {
        {"yyyy-mm-dd hh:nn:ss.zzz", "2021-03-05 09:04:07.008"},
        {"d.m.yy h:n:s z", "5.3.21 9:4:7 8"},
        {"YYYYMMDDHHNNSS", "20210305090407"},
        {"[dd] 'x' T", "[05] 'x' T"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), dt), QString::fromUtf8(c.text)) << c.pattern;
}

TEST(ZulDateTime, ReadsDateTextsWithAnOptionalTime)
{
    struct Case { const char *text; bool ok; Fields want; };
    const Case cases[] = {
        {"2021-03-15", true, {2021, 3, 15, 0, 0, 0, 0}},
        {"  2021-3-5  ", true, {2021, 3, 5, 0, 0, 0, 0}},
        {"2021-03-15 10:05", true, {2021, 3, 15, 10, 5, 0, 0}},
        {"2021-03-15 10:05:07", true, {2021, 3, 15, 10, 5, 7, 0}},
        {"2021-03-15   9:5:7", true, {2021, 3, 15, 9, 5, 7, 0}},
        {"2021-03-15 10:05:07.123", true, {2021, 3, 15, 10, 5, 7, 123}},
        {"2021-03-15 10:05:07.5", true, {2021, 3, 15, 10, 5, 7, 500}},
        {"2021-03-15 10:05:07:123", true, {2021, 3, 15, 10, 5, 7, 123}},
        {"2024-02-29 23:59:59", true, {2024, 2, 29, 23, 59, 59, 0}},
        {"", false, {}},
        {"today", false, {}},
        {"2023-02-29", false, {}},
        {"2021-03-15 24:00", false, {}},
        {"2021-03-15 10", false, {}},
        {"2021-03-15 10:60", false, {}},
        {"2021-03-15T10:05", false, {}},
        {"2021-03-15 10:05:07x", false, {}},
        {"2021-03-15 10:05:07.1234", false, {}},
        {"21-03-15", false, {}},
        {"15.03.2021", false, {}},
        {"2021/03/15", false, {}},
        {"2021-xyz-15", false, {}},
        {"2021-003-15", false, {}},
        {"99999-03-15", false, {}},
    };
    for (const Case &c : cases) {
        TDateTime out = -3;
        EXPECT_EQ(TryStrToDateTime(QString::fromUtf8(c.text), out), c.ok) << c.text;
        if (c.ok)
            expectFields(out, c.want, c.text);
        else
            EXPECT_EQ(out, -3) << c.text;
    }
}

TEST(ZulDateTime, ReadsDatesAloneWithoutATime)
{
    TDateTime out = 0;
    ASSERT_TRUE(TryStrToDate(QStringLiteral(" 2021-03-15 "), out));
    EXPECT_EQ(out, 44270);
    out = -3;
    EXPECT_FALSE(TryStrToDate(QStringLiteral("2021-03-15 10:00"), out));
    EXPECT_EQ(out, -3);
}

TEST(ZulDateTime, ConvertsToAndFromQDateTimeOnTheLocalClock)
{
    const TDateTime dt = EncodeDateTime(2021, 3, 15, 10, 5, 7, 123);
    const QDateTime q = DateTimeToQDateTime(dt);
    EXPECT_EQ(q.date(), QDate(2021, 3, 15));
    EXPECT_EQ(q.time(), QTime(10, 5, 7, 123));
    EXPECT_EQ(q.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(QDateTimeToDateTime(q), dt);
    // The fields as shown, zone left as it is.
    EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(2021, 3, 15), QTime(10, 5, 7, 123), Qt::UTC)), dt);
    EXPECT_EQ(QDateTimeToDateTime(QDateTime()), 0);
    EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(10000, 1, 1), QTime(0, 0))), 0);
}

TEST(ZulDateTime, NowAndDateFollowTheLocalClock)
{
    const QDateTime before = QDateTime::currentDateTime();
    const TDateTime now = Now();
    const TDateTime today = Date();
    const QDateTime after = QDateTime::currentDateTime();
    const QDateTime shown = DateTimeToQDateTime(now);
    EXPECT_LE(before, shown);
    EXPECT_LE(shown, after);
    EXPECT_EQ(today, std::floor(now));
}

// The zone's offset is applied whole, in zones east and west of UTC and off the full hour; a
// thread of its own for each zone starts without a remembered offset.
TEST(ZulDateTime, NowGivesTheLocalTimeOfTheZone)
{
    const QByteArray zone = qgetenv("TZ");
    for (const char *name : {"UTC", "Asia/Kathmandu", "America/St_Johns", "Pacific/Chatham"}) {
        SCOPED_TRACE(name);
        qputenv("TZ", name);
        TDateTime now = 0;
        QDateTime before;
        QDateTime after;
        std::thread([&] {
            before = QDateTime::currentDateTime();
            now = Now();
            after = QDateTime::currentDateTime();
        }).join();
        EXPECT_LE(QDateTimeToDateTime(before), now);
        EXPECT_LE(now, QDateTimeToDateTime(after));
    }
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
}
