// The answers of the greeting and the clock, in one place: the service's command family gives
// them, and the TCP and HTTP servers give the greeting and the clock without the interpreter.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// What a clock answer tells of the wall clock.
enum class TZulClockText
{
    Date,         // "+OK#yyyy-MM-dd"
    Time,         // "+OK#HH:mm:ss"
    DateAndTime,  // "+OK#yyyy-MM-dd HH:mm:ss"
};

// "+OK#" and lNow in the format of lText.
QString ZulClockAnswer(const QDateTime &lNow, TZulClockText lText);

// The program's name and version as the greeting HELLO gives them: "zulPrinter v1.2".
QString ZulProgramTitle();

// The TCP server's own answer to the command name lName (upper-case): HELLO gives "+OK#",
// the program's name, a blank, its full version and " (SERVER)"; DATE, TIME and DATETIME the
// clock answers of what lNow tells, asked only for these (the local time costs a look at the
// system's zone). Empty for any other name.
QString ZulServerAnswer(const QString &lName, const std::function<QDateTime()> &lNow);
