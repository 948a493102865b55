#include "core/ZulError.h"
#include "core/ZulUtils.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <cmath>
#include <ctime>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// The local clock set to Central European time for the life of the object.
class ScopedCentralEuropeanTime
{
public:
    ScopedCentralEuropeanTime()
        : fHadZone(qEnvironmentVariableIsSet("TZ")), fOldZone(qgetenv("TZ"))
    {
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
    }
    ~ScopedCentralEuropeanTime()
    {
        if (fHadZone)
            qputenv("TZ", fOldZone);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool fHadZone;
    QByteArray fOldZone;
};

struct Moment
{
    int year, month, day, hour, min, sec, msec;
};

void expectMoment(TDateTime dt, const Moment &want, const QString &what)
{
    int y, m, d, h, n, s, ms;
    DecodeDateTime(dt, y, m, d, h, n, s, ms);
    EXPECT_EQ(y, want.year) << what.toStdString();
    EXPECT_EQ(m, want.month) << what.toStdString();
    EXPECT_EQ(d, want.day) << what.toStdString();
    EXPECT_EQ(h, want.hour) << what.toStdString();
    EXPECT_EQ(n, want.min) << what.toStdString();
    EXPECT_EQ(s, want.sec) << what.toStdString();
    EXPECT_EQ(ms, want.msec) << what.toStdString();
}

} // namespace

// ---- S2DT and Unix seconds -------------------------------------------------

TEST(ZulUtilsDates, S2DTReadsTheDateTextOrAnswersTheDefault)
{
    expectMoment(S2DT(u8("2021-03-15 10:05:07"), 7), {2021, 3, 15, 10, 5, 7, 0}, u8("date and time"));
    EXPECT_EQ(S2DT(u8("2021-03-15"), 7), 44270);
    EXPECT_EQ(S2DT(u8("15.03.2021"), 7.5), 7.5);
    EXPECT_EQ(S2DT(QString(), -2), -2);
    EXPECT_EQ(S2DT(u8("2021-02-30"), 1), 1);
}

TEST(ZulUtilsDates, DateTimeToUnixCountsSecondsOfTheSameLocalClock)
{
    struct Case { TDateTime dt; int64_t unix; };
    const Case cases[] = {
        {25569, 0},
        {EncodeDateTime(2021, 3, 15, 10, 5, 7, 0), 1615802707},
        {EncodeDateTime(2021, 3, 15, 10, 5, 7, 499), 1615802707},
        {EncodeDateTime(2021, 3, 15, 10, 5, 7, 501), 1615802708},
        {EncodeDateTime(2038, 1, 19, 3, 14, 8, 0), 2147483648LL},
        {0, -2209161600LL},
        // Before 1899-12-30 the time of day still counts forward.
        {EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -2209226400LL},
        {NaN, 0},
        {Inf, 0},
        {1e300, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::DateTimeToUnix(c.dt), c.unix) << c.dt;
}

TEST(ZulUtilsDates, UnixToDateTimeIsTheMomentOfThoseSeconds)
{
    EXPECT_EQ(TZulUtils::UnixToDateTime(0), 25569);
    expectMoment(TZulUtils::UnixToDateTime(1615802707), {2021, 3, 15, 10, 5, 7, 0}, u8("2021"));
    expectMoment(TZulUtils::UnixToDateTime(4102444800LL), {2100, 1, 1, 0, 0, 0, 0}, u8("after 2038"));
    EXPECT_EQ(TZulUtils::UnixToDateTime(-2209226400LL), -1.25);
    EXPECT_FALSE(IsValidDateTime(TZulUtils::UnixToDateTime(std::numeric_limits<int64_t>::max())));
    EXPECT_TRUE(DateTimeToStr(TZulUtils::UnixToDateTime(std::numeric_limits<int64_t>::min())).isEmpty());
}

// ---- XML Schema dateTime ----------------------------------------------------

TEST(ZulUtilsDates, DateTimeToIso8601WritesMillisecondsAndTheLocalOffset)
{
    ScopedCentralEuropeanTime cet;
    struct Case { TDateTime dt; const char *text; };
    const Case cases[] = {
        {EncodeDateTime(2021, 3, 15, 10, 5, 7, 123), "2021-03-15T10:05:07.123+01:00"},
        {EncodeDateTime(2021, 7, 15, 0, 0, 0, 0), "2021-07-15T00:00:00.000+02:00"},
        // A clock time the spring change skips moves past the gap.
        {EncodeDateTime(2021, 3, 28, 2, 30, 0, 0), "2021-03-28T03:30:00.000+02:00"},
        {NaN, ""},
        {-1e300, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::DateTimeToIso8601(c.dt), u8(c.text)) << c.text;
}

TEST(ZulUtilsDates, DateTimeFromIso8601ShowsTheInstantOnTheLocalClock)
{
    ScopedCentralEuropeanTime cet;
    struct Case { const char *text; Moment want; };
    const Case cases[] = {
        {"2021-03-15T10:05:07.123+01:00", {2021, 3, 15, 10, 5, 7, 123}},
        {"2021-03-15T10:05:07Z", {2021, 3, 15, 11, 5, 7, 0}},
        {"2021-07-15T10:05:07-05:00", {2021, 7, 15, 17, 5, 7, 0}},
        {"2021-03-15T10:05:07", {2021, 3, 15, 10, 5, 7, 0}},
        {" 2021-03-15T10:05:07.1235 ", {2021, 3, 15, 10, 5, 7, 124}},
        {"2021-03-15T10:05:07.9996", {2021, 3, 15, 10, 5, 8, 0}},
        {"2021-03-15T10:05:07.5", {2021, 3, 15, 10, 5, 7, 500}},
        {"2021-03-15T24:00:00", {2021, 3, 16, 0, 0, 0, 0}},
        {"2021-12-31T23:30:00-01:00", {2022, 1, 1, 1, 30, 0, 0}},
    };
    for (const Case &c : cases)
        expectMoment(TZulUtils::DateTimeFromIso8601(u8(c.text)), c.want, u8(c.text));
}

TEST(ZulUtilsDates, DateTimeFromIso8601RaisesForTextsThatAreNoDateTime)
{
    const char *texts[] = {
        "", "2021-03-15", "2021-03-15 10:05:07", "2021-3-15T10:05:07", "2021-02-30T10:00:00",
        "2021-03-15T25:00:00", "2021-03-15T10:60:00", "2021-03-15T24:00:01", "2021-03-15T10:05:07.",
        "2021-03-15T10:05:07+15:00", "2021-03-15T10:05:07+01", "2021-03-15T10:05:07Zx",
        "-2021-03-15T10:05:07", "10000-01-01T00:00:00", "0000-01-01T00:00:00",
        "9999-12-31T24:00:00", "today",
    };
    for (const char *text : texts)
        EXPECT_THROW(TZulUtils::DateTimeFromIso8601(u8(text)), ZulError) << text;
}

TEST(ZulUtilsDates, Iso8601TextsReadBackToTheSameMoment)
{
    ScopedCentralEuropeanTime cet;
    const TDateTime moments[] = {
        EncodeDateTime(2021, 3, 15, 10, 5, 7, 123), EncodeDateTime(2021, 10, 31, 1, 59, 59, 999),
        EncodeDateTime(1900, 1, 1, 0, 0, 0, 1), EncodeDateTime(2100, 6, 30, 23, 59, 59, 59),
    };
    for (const TDateTime dt : moments)
        EXPECT_EQ(TZulUtils::DateTimeFromIso8601(TZulUtils::DateTimeToIso8601(dt)), dt)
            << TZulUtils::DateTimeToIso8601(dt).toStdString();
}

// ---- Julian days and Core Foundation times ------------------------------------

TEST(ZulUtilsDates, JulianDaysBecomeMomentsAndZeroOutsideTheirRange)
{
    struct Case { double julian; TDateTime dt; const char *text; };
    const Case cases[] = {
        {2415018.5, 0, "1899-12-30"},
        {2459288.5, 44270, "2021-03-15"},
        {2459289.0, 44270.5, "2021-03-15 12:00:00"},
        {2415018.0, -1.5, "1899-12-29 12:00:00"},
        {0, 0, "1899-12-30"},
        {1e12, 0, "1899-12-30"},
        {-1e12, 0, "1899-12-30"},
        {NaN, 0, "1899-12-30"},
        {Inf, 0, "1899-12-30"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TZulUtils::julianDayToDateTime(c.julian), c.dt) << c.julian;
        EXPECT_EQ(TZulUtils::julianDayToDateTimeS(c.julian), u8(c.text)) << c.julian;
    }
}

TEST(ZulUtilsDates, CoreFoundationTimesCountFrom2001)
{
    EXPECT_EQ(TZulUtils::CFAbsoluteTimeToUnix(0), 978307200);
    EXPECT_EQ(TZulUtils::CFAbsoluteTimeToUnix(637495507.4), 1615802707);
    EXPECT_EQ(TZulUtils::CFAbsoluteTimeToUnix(637495506.6), 1615802707);
    EXPECT_EQ(TZulUtils::CFAbsoluteTimeToUnix(-978307200.0), 0);
    EXPECT_EQ(TZulUtils::CFAbsoluteTimeToDateTimeStr(637495507), u8("2021-03-15 10:05:07"));
    EXPECT_EQ(TZulUtils::CFAbsoluteTimeToDateStr(637495507), u8("2021-03-15"));
    EXPECT_EQ(TZulUtils::CFAbsoluteTimeToDateTimeStr(0), u8("2001-01-01"));
    for (const double bad : {NaN, Inf, -Inf, 1e300}) {
        EXPECT_EQ(TZulUtils::CFAbsoluteTimeToUnix(bad), 0) << bad;
        EXPECT_EQ(TZulUtils::CFAbsoluteTimeToDateStr(bad), u8("1970-01-01")) << bad;
    }
}

// ---- Time texts and intervals ---------------------------------------------------

TEST(ZulUtilsDates, TimeTextsCountSecondsByTheirParts)
{
    struct Case { const char *text; int64_t whole; double withHundredths; };
    const Case cases[] = {
        {"", 0, 0},
        {"   ", 0, 0},
        {"2", 7200, 7200},
        {"1:30", 5400, 5400},
        {" 01:02:05 ", 3725, 3725},
        {"01:02:05:50", 0, 3725.5},
        {"1::5", 3605, 3605},          // an empty part counts 0
        {"1:30:", 5400, 5400},         // a trailing empty part is dropped
        {"x:30", 1800, 1800},
        {"1:2:3:4:5", 0, 0},
        {"100:00:00", 360000, 360000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TZulUtils::timeStrToInt(u8(c.text)), c.whole) << c.text;
        EXPECT_DOUBLE_EQ(TZulUtils::timeStrToFloat(u8(c.text)), c.withHundredths) << c.text;
    }
}

TEST(ZulUtilsDates, TimeTextsOfEightCharactersCountWholeSecondsInTheDayFraction)
{
    struct Case { const char *text; double fraction; };
    const Case cases[] = {
        {"12:00:00", 0.5},
        {"06:00:00:50", 21600.5 / 86400},
        {"6:00", 0.25},
        {"12:00:00:50", 0.5 + 0.5 / 86400},
        {"1:2:3:4:5", 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(TZulUtils::timeStrToDayFraction(u8(c.text)), c.fraction) << c.text;
}

TEST(ZulUtilsDates, TimeIntervalToStrWritesHoursMinutesSecondsAndHundredths)
{
    struct Case { double seconds; bool withMS; const char *text; };
    const Case cases[] = {
        {3725.5, true, "01:02:05:50"},
        {3725.5, false, "01:02:05"},
        {360000, false, "100:00:00"},
        {0, true, "00:00:00:00"},
        {0.57, true, "00:00:00:57"},       // a stored 0.5699999... still reads 57
        {59.999, true, "00:00:59:99"},     // hundredths are cut, not rounded
        {36306.99999999999, false, "10:05:07"},
        {-3725.5, true, "-01:02:05:50"},
        {-0.004, true, "00:00:00:00"},
        {NaN, true, ""},
        {Inf, false, ""},
        {1e300, false, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::timeIntervalToStr(c.seconds, c.withMS), u8(c.text)) << c.seconds;
}

TEST(ZulUtilsDates, DayFractionsBecomeWholeSecondsAndTexts)
{
    EXPECT_EQ(TZulUtils::dayTimeInterval(0.5), 43200);
    EXPECT_EQ(TZulUtils::dayTimeInterval(36307.0 / 86400), 36307);
    EXPECT_EQ(TZulUtils::dayTimeInterval(0.4 / 86400), 0);
    EXPECT_EQ(TZulUtils::dayTimeInterval(-1.5), -129600);
    EXPECT_EQ(TZulUtils::dayTimeInterval(NaN), 0);
    EXPECT_EQ(TZulUtils::dayTimeInterval(1e300), 0);
    EXPECT_EQ(TZulUtils::dayTimeIntervalToStr(36307.0 / 86400, false), u8("10:05:07"));
    EXPECT_EQ(TZulUtils::dayTimeIntervalToStr(1.5, true), u8("36:00:00:00"));
    EXPECT_EQ(TZulUtils::dayTimeIntervalToStr(TZulUtils::timeStrToDayFraction(u8("10:05:07")), false), u8("10:05:07"));
    EXPECT_EQ(TZulUtils::dayTimeIntervalToStr(Inf, true), u8(""));
}

// ---- Texts for people -------------------------------------------------------------

TEST(ZulUtilsDates, FriendlyStringNamesTodayAndYesterdayInPolish)
{
    const TDateTime today = Date();
    EXPECT_EQ(TZulUtils::dateToFriendlyString(today), u8("dziś"));
    EXPECT_EQ(TZulUtils::dateToFriendlyString(today + EncodeTime(9, 5, 0, 0)), u8("dziś, 09:05"));
    EXPECT_EQ(TZulUtils::dateToFriendlyString(today + EncodeTime(23, 59, 59, 0)), u8("dziś, 23:59"));

    // Yesterday is named only within the month.
    const QDate yesterday = QDate::currentDate().addDays(-1);
    const QString expected = QDate::currentDate().day() == 1
        ? yesterday.toString(u8("yyyy-MM-dd")) + u8(" 14:30:00")
        : u8("wczoraj, 14:30");
    EXPECT_EQ(TZulUtils::dateToFriendlyString(today - 1 + EncodeTime(14, 30, 0, 0)), expected);
}

TEST(ZulUtilsDates, FriendlyStringNamesTheWeekdayOfTheComingWeek)
{
    const char *isoNames[] = {"poniedziałek", "wtorek", "środa", "czwartek", "piątek", "sobota", "niedziela"};
    for (int ahead = 1; ahead <= 6; ++ahead) {
        const QDate day = QDate::currentDate().addDays(ahead);
        const QString name = u8(isoNames[day.dayOfWeek() - 1]);
        EXPECT_EQ(TZulUtils::dateToFriendlyString(Date() + ahead), name) << ahead;
        EXPECT_EQ(TZulUtils::dateToFriendlyString(Date() + ahead + EncodeTime(9, 5, 0, 0)), name + u8(", 09:05"))
            << ahead;
    }
    // A week ahead and more, or days long past: the date-time text. Eight days at 23:00 are
    // beyond the week whatever the hour the test runs at.
    const QDate beyond = QDate::currentDate().addDays(8);
    EXPECT_EQ(TZulUtils::dateToFriendlyString(Date() + 8 + EncodeTime(23, 0, 0, 0)),
              beyond.toString(u8("yyyy-MM-dd")) + u8(" 23:00:00"));
    EXPECT_EQ(TZulUtils::dateToFriendlyString(EncodeDateTime(2020, 1, 5, 10, 0, 0, 0)), u8("2020-01-05 10:00:00"));
    EXPECT_EQ(TZulUtils::dateToFriendlyString(NaN), u8(""));
}

// ---- Day arithmetic ------------------------------------------------------------------

TEST(ZulUtilsDates, DaysBetweenCountsWholeDaysFromStopToStart)
{
    const TDateTime base = EncodeDateTime(2021, 3, 15, 12, 0, 0, 0);
    struct Case { TDateTime start, stop; int32_t days; };
    const Case cases[] = {
        {base - 1.5, base, -1},
        {base, base - 1.5, 1},
        {base, base, 0},
        {EncodeDate(2021, 3, 15), EncodeDate(2021, 3, 1), 14},
        {EncodeDate(2021, 3, 15), EncodeDateTime(2021, 3, 14, 0, 0, 1, 0), 0},
        {EncodeDate(2024, 3, 1), EncodeDate(2023, 3, 1), 366},
        {NaN, base, 0},
        {base, Inf, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::DaysBetween(c.start, c.stop), c.days) << c.start << " " << c.stop;
}

TEST(ZulUtilsDates, DaysInMonthFollowsTheLeapYearRules)
{
    struct Case { TDateTime dt; int32_t days; };
    const Case cases[] = {
        {EncodeDate(2024, 2, 10), 29}, {EncodeDate(2023, 2, 10), 28}, {EncodeDate(1900, 2, 1), 28},
        {EncodeDate(2000, 2, 1), 29},  {EncodeDate(2021, 4, 30), 30}, {EncodeDateTime(2021, 12, 31, 23, 0, 0, 0), 31},
        {NaN, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::DaysInMonth(c.dt), c.days) << c.dt;
}

TEST(ZulUtilsDates, AgeCalcCountsFullYearsInEitherOrder)
{
    struct Case { TDateTime d1, d2; int32_t years; };
    const Case cases[] = {
        {EncodeDate(1990, 5, 20), EncodeDate(2021, 5, 19), 30},
        {EncodeDate(1990, 5, 20), EncodeDate(2021, 5, 20), 31},
        {EncodeDate(2021, 5, 20), EncodeDate(1990, 5, 20), 31},
        {EncodeDate(1990, 5, 20), EncodeDate(2021, 4, 30), 30},
        {EncodeDate(2000, 2, 29), EncodeDate(2021, 2, 28), 20},
        {EncodeDate(2000, 2, 29), EncodeDate(2021, 3, 1), 21},
        {EncodeDate(2021, 3, 15), EncodeDate(2021, 3, 15), 0},
        {NaN, EncodeDate(2021, 3, 15), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::AgeCalc(c.d1, c.d2), c.years) << c.d1 << " " << c.d2;
}

// ---- Date keywords ---------------------------------------------------------------------

TEST(ZulUtilsDates, GetDateTurnsKeywordsIntoMoments)
{
    const TDateTime d = EncodeDateTime(2024, 2, 14, 10, 20, 30, 0);
    struct Case { const char *keyword; Moment want; };
    const Case cases[] = {
        {"daystart", {2024, 2, 14, 0, 0, 0, 0}},
        {"dayend", {2024, 2, 14, 23, 59, 59, 59}},
        {"monthstart", {2024, 2, 1, 0, 0, 0, 0}},
        {"monthend", {2024, 2, 29, 23, 59, 59, 59}},
        {"yearstart", {2024, 1, 1, 0, 0, 0, 0}},
        {"yearend", {2024, 12, 31, 23, 59, 59, 59}},
        {"todaystart", {2024, 2, 14, 0, 0, 0, 0}},
        {"todayend", {2024, 2, 14, 23, 59, 59, 59}},
        {"yesterdaystart", {2024, 2, 13, 0, 0, 0, 0}},
        {"yesterdayend", {2024, 2, 13, 23, 59, 59, 59}},
        {"month3start", {2024, 3, 1, 0, 0, 0, 0}},
        {"month12end", {2024, 12, 31, 23, 59, 59, 59}},
        {"month2end", {2024, 2, 29, 23, 59, 59, 59}},
        {"MonthEnd", {2024, 2, 29, 23, 59, 59, 59}},
        {"month13start", {2024, 2, 14, 10, 20, 30, 0}},
        {"month0end", {2024, 2, 14, 10, 20, 30, 0}},
        {"monthxstart", {2024, 2, 14, 10, 20, 30, 0}},
        {"tomorrow", {2024, 2, 14, 10, 20, 30, 0}},
    };
    for (const Case &c : cases)
        expectMoment(TZulUtils::getDate(u8(c.keyword), d), c.want, u8(c.keyword));
    expectMoment(TZulUtils::getDate(u8("yesterdaystart"), EncodeDate(2024, 1, 1)), {2023, 12, 31, 0, 0, 0, 0},
                 u8("across the year"));
}

TEST(ZulUtilsDates, GetDateReadsNoMomentAsNow)
{
    for (const double d : {0.0, -5.0, NaN, Inf}) {
        const TDateTime before = Now();
        const TDateTime got = TZulUtils::getDate(u8("unknown"), d);
        const TDateTime after = Now();
        EXPECT_LE(before, got) << d;
        EXPECT_LE(got, after) << d;
        EXPECT_EQ(TZulUtils::getDate(u8("monthstart"), d), EncodeDate(QDate::currentDate().year(),
                                                                       QDate::currentDate().month(), 1)) << d;
    }
}

TEST(ZulUtilsDates, GetDateSExtWritesFieldsAndNames)
{
    const TDateTime sunday = EncodeDateTime(2021, 3, 14, 9, 5, 7, 0);
    struct Case { const char *selector; const char *lang; const char *text; };
    const Case cases[] = {
        {"monthname", "EN", "Marzec"},
        {"dayname", "PL", "Niedziela"},
        {"dayshortname", "PL", "Nie"},
        {"year", "PL", "2021"},
        {"month", "PL", "3"},
        {"day", "PL", "14"},
        {"hour", "PL", "9"},
        {"minute", "PL", "5"},
        {"second", "PL", "7"},
        {"dayweek", "PL", "1"},
        {"monthyear", "PL", "Marzec 2021"},
        {"monthyear", "EN", "March 2021"},
        {"monthyear", "DE", "März 2021"},
        {"monthyear", "FR", "2021-03-14 09:05:07 2021"},
        {"DateTimeStr", "PL", "20210314090507"},
        {"monthend", "PL", "2021-03-31 23:59:59"},
        {"daystart", "PL", "2021-03-14"},
        {"whatever", "PL", "2021-03-14 09:05:07"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::getDateSExt(u8(c.selector), sunday, u8(c.lang)), u8(c.text)) << c.selector;
    EXPECT_EQ(TZulUtils::getDateS(u8("monthyear"), sunday), u8("Marzec 2021"));
}

TEST(ZulUtilsDates, GetDateSExtNamesEveryWeekdayAndMonth)
{
    const char *days[] = {"Niedziela", "Poniedziałek", "Wtorek", "Środa", "Czwartek", "Piątek", "Sobota"};
    const char *shortDays[] = {"Nie", "Pon", "Wto", "Śro", "Czw", "Pią", "Sob"};
    for (int i = 0; i < 7; ++i) {
        const TDateTime day = EncodeDate(2021, 3, 14 + i);
        EXPECT_EQ(TZulUtils::getDateS(u8("dayname"), day), u8(days[i]));
        EXPECT_EQ(TZulUtils::getDateS(u8("dayshortname"), day), u8(shortDays[i]));
    }
    const char *polish[] = {"Styczeń", "Luty", "Marzec", "Kwiecień", "Maj", "Czerwiec", "Lipiec",
                            "Sierpień", "Wrzesień", "Październik", "Listopad", "Grudzień"};
    const char *english[] = {"January", "February", "March", "April", "May", "June", "July",
                             "August", "September", "October", "November", "December"};
    const char *german[] = {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli",
                            "August", "September", "Oktober", "November", "Dezember"};
    for (int m = 1; m <= 12; ++m) {
        const TDateTime day = EncodeDate(2021, m, 1);
        EXPECT_EQ(TZulUtils::getDateS(u8("monthname"), day), u8(polish[m - 1]));
        EXPECT_EQ(TZulUtils::getDateSExt(u8("monthyear"), day, u8("EN")), u8(english[m - 1]) + u8(" 2021"));
        EXPECT_EQ(TZulUtils::getDateSExt(u8("monthyear"), day, u8("DE")), u8(german[m - 1]) + u8(" 2021"));
    }
}

// ---- Reading dates written in many forms ------------------------------------------------

TEST(ZulUtilsDates, DetectDateStrBringsKnownFormsToIsoDates)
{
    struct Case { const char *text; const char *date; };
    const Case cases[] = {
        {"15.03.2021", "2021-03-15"},
        {"15-03-21", "2021-03-15"},
        {"15.03.45", "1945-03-15"},
        {"15/03/39", "2039-03-15"},
        {"20210315", "2021-03-15"},
        {"5.03.2021", "2021-03-05"},
        {"2021/03/15 10:00", "2021-03-15"},
        {"2021-03-15T10:00:00+01:00", "2021-03-15"},
        {"2021-03-15+02:00", "2021-03-15"},
        {"  15.03.2021 10:00  ", "2021-03-15"},
        {"5-mar-2021", "2021-03-05"},
        {"15-paź-2021", "2021-10-15"},
        {"15-PAZ-2021", "2021-10-15"},
        {"1.gru.2021", "2021-12-01"},
        {"15-Mar-21", "2021-03-15"},
        {"15-OCT-21", "2021-10-15"},     // the T of OCT is no date-time split
        {"Mar-15-21", "2021-03-15"},
        {"Dec/01/21", "2021-12-01"},
        {"15-xyz-2021", "2021-xyz-15"},
        {"15-Oct-2021", "2021-oct-15"},  // four-digit years take Polish months only
        {"15.03-2021", "15.03-2021"},    // both separators must match
        {"today", "today"},
        {"tomorrow", "tomorrow"},        // eight characters but no yyyymmdd
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::detectDateStr(u8(c.text)), u8(c.date)) << c.text;
}

TEST(ZulUtilsDates, DetectTimeStrWritesTwoDigitFields)
{
    struct Case { const char *text; const char *time; };
    const Case cases[] = {
        {"10:05:07.123", "10:05:07"},
        {"9:5", "09:05:00"},
        {"7", "07:00:00"},
        {"1:2:3:4", ""},
        {"", "00:00:00"},
        {"   ", "00:00:00"},
        {"10:05:07+01:00", "10:05:07"},
        {"10:05:07-05:00", "10:05:07"},
        {"10:05:07Z", "10:05:07"},
        {"10:05:07.5Z", "10:05:07"},
        {"10::07", "10:07:00"},
        {"ab:cd", "00:00:00"},
        {"123:4:5", "123:04:05"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::detectTimeStr(u8(c.text)), u8(c.time)) << c.text;
}

TEST(ZulUtilsDates, DetectDateTimeStrJoinsDateAndTime)
{
    struct Case { const char *text; const char *dateTime; };
    const Case cases[] = {
        {"2021-03-15T10:05:07+01:00", "2021-03-15 10:05:07"},
        {"2021-03-15T10:05:07Z", "2021-03-15 10:05:07"},
        {" 15.03.2021 9:5 ", "2021-03-15 09:05:00"},
        {"15.03.2021", "2021-03-15 00:00:00"},
        {"15-OCT-21 10:00", "2021-10-15 10:00:00"},
        {"2021-03-15 1:2:3:4", "2021-03-15 "},
        {"today", "today 00:00:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::detectDateTimeStr(u8(c.text)), u8(c.dateTime)) << c.text;
}

TEST(ZulUtilsDates, DetectDateReadsTheDayOrZero)
{
    struct Case { const char *text; TDateTime dt; };
    const Case cases[] = {
        {"15.03.2021", 44270},
        {"2021-03-15 10:00", 44270},
        {"Mar-15-21", 44270},
        {"31.02.2021", 0},
        {"15-xyz-2021", 0},
        {"today", 0},
        {"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulUtils::detectDate(u8(c.text)), c.dt) << c.text;
}

TEST(ZulUtilsDates, DetectDateTimeDropsTheOffsetAndKeepsTheClock)
{
    struct Case { const char *text; Moment want; };
    const Case cases[] = {
        {"2021-03-15T10:05:07+01:00", {2021, 3, 15, 10, 5, 7, 0}},
        {"2021-03-15T10:05:07.250-05:00", {2021, 3, 15, 10, 5, 7, 0}},
        {"15.03.2021 10:05", {2021, 3, 15, 10, 5, 0, 0}},
        {"20210315", {2021, 3, 15, 0, 0, 0, 0}},
        {"2021-03-15 1:2:3:4", {2021, 3, 15, 0, 0, 0, 0}},
    };
    for (const Case &c : cases)
        expectMoment(TZulUtils::detectDateTime(u8(c.text)), c.want, u8(c.text));
    EXPECT_EQ(TZulUtils::detectDateTime(u8("2021-03-15 25:00")), 0);
    EXPECT_EQ(TZulUtils::detectDateTime(u8("garbage")), 0);
}

TEST(ZulUtilsDates, DetectRoutinesSurviveLongAndStrangeTexts)
{
    const QString texts[] = {
        QString(100000, QLatin1Char('9')),
        QString(50000, QLatin1Char(':')),
        QString(50000, QLatin1Char('T')) + u8("2021"),
        u8("1:") + QString(20000, QLatin1Char('9')),
        u8("\t\n\r 15.03.2021 \x01"),
        QString(QChar(0xD800)) + u8("-03-2021"),
    };
    for (const QString &text : texts) {
        EXPECT_NO_FATAL_FAILURE(TZulUtils::detectDateTime(text));
        EXPECT_NO_FATAL_FAILURE(TZulUtils::detectDate(text));
        EXPECT_NO_FATAL_FAILURE(TZulUtils::timeStrToFloat(text));
        EXPECT_EQ(S2DT(text, 3), 3);
    }
}
