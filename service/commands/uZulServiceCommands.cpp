// The service's own commands: the greeting, the clock, the pools, the form timers and the
// application's close.
#include "service/commands/uZulServiceAnswers.h"

#include "framework/ZulApp.h"
#include "service/commands/uZulCommandCall.h"

namespace {

// lCount decimal digits of lValue, leading zeros kept, written from lAt on.
void putDigits(QChar *lAt, int lValue, int lCount)
{
    for (int i = lCount - 1; i >= 0; --i, lValue /= 10)
        lAt[i] = QLatin1Char(char('0' + lValue % 10));
}

} // namespace

// The texts QDateTime::toString gives for the formats. The clock commands are among the
// commonest lines of the channels, so the answer is written in one piece, digit by digit over
// its pattern, with no format parsed; a year outside 1 to 9999 goes through toString.
QString ZulClockAnswer(const QDateTime &lNow, TZulClockText lText)
{
    struct TPattern
    {
        QLatin1StringView Answer;
        const char *Format;
        qsizetype Date;  // where the date's digits start; -1 without a date
        qsizetype Time;  // where the time's digits start; -1 without a time
    };
    static constexpr TPattern kPatterns[] = {
        {QLatin1StringView("+OK#0000-00-00"), "yyyy-MM-dd", 4, -1},
        {QLatin1StringView("+OK#00:00:00"), "HH:mm:ss", -1, 4},
        {QLatin1StringView("+OK#0000-00-00 00:00:00"), "yyyy-MM-dd HH:mm:ss", 4, 15},
    };
    const TPattern &pattern = kPatterns[static_cast<int>(lText)];
    QString answer(pattern.Answer);
    QChar *at = answer.data();
    if (pattern.Date >= 0) {
        int year = 0;
        int month = 0;
        int day = 0;
        lNow.date().getDate(&year, &month, &day);
        if (year < 1 || year > 9999)
            return QStringLiteral("+OK#") + lNow.toString(QString::fromLatin1(pattern.Format));
        putDigits(at + pattern.Date, year, 4);
        putDigits(at + pattern.Date + 5, month, 2);
        putDigits(at + pattern.Date + 8, day, 2);
    }
    if (pattern.Time >= 0) {
        const QTime time = lNow.time();
        putDigits(at + pattern.Time, time.hour(), 2);
        putDigits(at + pattern.Time + 3, time.minute(), 2);
        putDigits(at + pattern.Time + 6, time.second(), 2);
    }
    return answer;
}

std::optional<TZulClockText> ZulClockTextOf(const QString &lName)
{
    if (lName == QLatin1StringView("DATE"))
        return TZulClockText::Date;
    if (lName == QLatin1StringView("TIME"))
        return TZulClockText::Time;
    if (lName == QLatin1StringView("DATETIME"))
        return TZulClockText::DateAndTime;
    return std::nullopt;
}

QString ZulProgramTitle()
{
    return APP ? APP->INFO.NAME + QStringLiteral(" v") + APP->INFO.VERSION : QString();
}

QString ZulServerGreeting()
{
    return QStringLiteral("+OK#") + (APP ? APP->INFO.NAME + QLatin1Char(' ') + APP->INFO.FULLVERSION : QString()) +
           QStringLiteral(" (SERVER)");
}

namespace {

bool cmdHello(TZulCommandCall &lCall)
{
    lCall.Ok(lCall.Host.ProgramTitle());
    return false;
}

bool cmdDate(TZulCommandCall &lCall)
{
    lCall.Answers.append(ZulClockAnswer(lCall.Host.LocalNow(), TZulClockText::Date));
    return false;
}

bool cmdTime(TZulCommandCall &lCall)
{
    lCall.Answers.append(ZulClockAnswer(lCall.Host.LocalNow(), TZulClockText::Time));
    return false;
}

bool cmdDateTime(TZulCommandCall &lCall)
{
    lCall.Answers.append(ZulClockAnswer(lCall.Host.LocalNow(), TZulClockText::DateAndTime));
    return false;
}

// The answer goes out before the application closes.
bool cmdClose(TZulCommandCall &lCall)
{
    lCall.Ok();
    lCall.Host.CloseApplication();
    return false;
}

// The pools run command lines of their own: the turn is let go before they start.
bool cmdRunLoop(TZulCommandCall &lCall)
{
    lCall.Ok();
    lCall.ReleaseTurn();
    lCall.Host.RunLoop();
    return false;
}

bool cmdRunPool(TZulCommandCall &lCall)
{
    lCall.Ok();
    lCall.ReleaseTurn();
    lCall.Host.RunDocumentPool();
    return false;
}

bool cmdRunFiscalPool(TZulCommandCall &lCall)
{
    lCall.Ok();
    lCall.ReleaseTurn();
    lCall.Host.RunFilePool(0);
    return false;
}

bool cmdRunOnTimer(TZulCommandCall &lCall)
{
    lCall.Host.RunFormTimers();
    lCall.Ok();
    return false;
}

constexpr TZulCommandGuard kNone = TZulCommandGuard::None;

const TZulCommandEntry kCommands[] = {
    {"HELLO", kNone, &cmdHello, "the program's name and version", true},
    {"VERSION", kNone, &cmdHello, "the program's name and version", true},
    {"DATE", kNone, &cmdDate, "today's date", true},
    {"TIME", kNone, &cmdTime, "the time of day", true},
    {"DATETIME", kNone, &cmdDateTime, "today's date and the time", true},
    {"CLOSE", TZulCommandGuard::Permission, &cmdClose, "closes the program"},
    {"RUNLOOP", kNone, &cmdRunLoop, "resumes the document pool and polls every channel at once"},
    {"RUNPOOL", kNone, &cmdRunPool, "prints the waiting documents"},
    {"RUNFISCALPOOL", kNone, &cmdRunFiscalPool, "splits the waiting jobs into documents"},
    {"RUNONTIMER", kNone, &cmdRunOnTimer, "runs the windows' timer scripts"},
};

} // namespace

std::span<const TZulCommandEntry> ZulServiceCommands()
{
    return kCommands;
}
