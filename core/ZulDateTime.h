// TDateTime: a local moment as days since 1899-12-30 00:00, the time of day as the
// fraction. The calendar arithmetic, the process-format texts and the conversions
// to and from QDateTime that the rest of the system builds on.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

struct TZulFormatSettings;

// Before 1899-12-30 the whole days count down while the time of day still counts up:
// -1.25 is 1899-12-29 06:00. Every routine here rounds a moment to the millisecond.
using TDateTime = double;

// Days from 1899-12-30 to 1970-01-01.
constexpr TDateTime UnixDateDelta = 25569.0;

// The current local moment.
TDateTime Now();
// Today at 00:00.
TDateTime Date();

// True when dt is finite and lies on a day from 0001-01-01 to 9999-12-31. Every
// routine below answers its zero result (0, all-zero fields, an empty text) for
// any other value.
bool IsValidDateTime(TDateTime dt);

// Builds a moment from calendar fields; false (and out untouched) when a field is out of range.
[[nodiscard]] bool TryEncodeDate(int year, int month, int day, TDateTime &out);
[[nodiscard]] bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &out);
// As above, but 0 for fields out of range.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
// A day (whole number) and a time of day (0 <= time < 1) joined into one moment,
// the time counted away from zero for days before 1899-12-30.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// Splits a moment into its fields; a moment outside years 1 to 9999 gives all zero.
void DecodeDate(TDateTime dt, int &year, int &month, int &day);
void DecodeTime(TDateTime dt, int &hour, int &min, int &sec, int &msec);
void DecodeDateTime(TDateTime dt, int &year, int &month, int &day,
                    int &hour, int &min, int &sec, int &msec);

TDateTime DateOf(TDateTime dt);       // the day at 00:00; 0 for no valid moment
TDateTime TimeOf(TDateTime dt);       // the time of day alone, 0 <= t < 1; 0 for no valid moment
int DayOfWeek(TDateTime dt);          // 1 = Sunday ... 7 = Saturday; 0 for no valid moment
int DayOfTheWeek(TDateTime dt);       // ISO: 1 = Monday ... 7 = Sunday; 0 for no valid moment
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month); // 0 for a month outside 1 to 12

// Conversions to and from Qt's date-time. A moment becomes a local-time QDateTime
// (invalid for no valid moment; a clock time that a daylight-saving change skips
// moves forward by the gap); a QDateTime gives the fields it shows, without
// converting its zone (0 for an invalid one).
QDateTime DateTimeToQDateTime(TDateTime dt);
TDateTime QDateTimeToDateTime(const QDateTime &dt);

// Writes a moment with a pattern of the process format: yyyy, yy, mm, m, dd, d,
// hh, h, nn, n, ss, s, zzz, z (letters in any case); other characters are copied.
// An empty text for no valid moment.
QString FormatDateTime(const QString &pattern, TDateTime dt);
// "yyyy-mm-dd", "hh:nn:ss", and both joined by a space with the time left out at
// midnight (process format settings); an empty text for no valid moment.
QString DateToStr(TDateTime dt);
QString TimeToStr(TDateTime dt);
QString DateTimeToStr(TDateTime dt);

// Reads a date text: year (four digits), month and day (one or two digits) in the
// order of the process short date format, joined by the date separator; blanks
// around it are ignored. False when the text is no such date.
[[nodiscard]] bool TryStrToDate(const QString &text, TDateTime &out);
// Reads a date text as above, optionally followed by blanks and a time: hours and
// minutes, optionally seconds and then milliseconds, joined by the time separator
// (milliseconds also after the decimal separator, read there as a fraction of the
// second: ".5" is 500 ms). False when the text is no such moment.
[[nodiscard]] bool TryStrToDateTime(const QString &text, TDateTime &out);
// The same two with the separators and the short date format of settings in place of the process's.
[[nodiscard]] bool TryStrToDate(const QString &text, TDateTime &out, const TZulFormatSettings &settings);
[[nodiscard]] bool TryStrToDateTime(const QString &text, TDateTime &out, const TZulFormatSettings &settings);
