// The answers of the greeting and the clock, in one place: the service's command family gives
// them, and the TCP and HTTP servers give the greeting and the clock without the interpreter.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// What a clock answer tells of the wall clock.
enum class TZulClockText
{
    Date,         // "+OK#yyyy-MM-dd"
    Time,         // "+OK#HH:mm:ss"
    DateAndTime,  // "+OK#yyyy-MM-dd HH:mm:ss"
};

// "+OK#" and lNow in the format of lText.
QString ZulClockAnswer(const QDateTime &lNow, TZulClockText lText);

// The clock answer the command name lName (upper-case) asks for: DATE, TIME or DATETIME; none
// for any other name.
std::optional<TZulClockText> ZulClockTextOf(const QString &lName);

// The TCP server's own greeting: "+OK#", the program's name, a blank, its full version and
// " (SERVER)".
QString ZulServerGreeting();

// The program's name and version as the greeting HELLO gives them: "zulPrinter v1.2".
QString ZulProgramTitle();
