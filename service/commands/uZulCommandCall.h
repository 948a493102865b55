// TZulCommandCall, one command at work: the host, the session it runs in, its parsed line and
// the answers it appends; and TZulCommandEntry, a command's row in the interpreter's table.
// Each family of commands gives its rows; the interpreter looks a line's name up among them.
#pragma once

#include "service/commands/uZulCommandHost.h"
#include "service/commands/uZulCommandLine.h"
#include "service/commands/uZulCommandSession.h"

#include <QString>
#include <QStringBuilder>
#include <QStringList>

#include <atomic>
#include <span>

class TZulCommandCall
{
public:
    TZulCommandCall(IZulCommandHost &lHost, TZulCommandSession &lSession, const TZulCommandLine &lLine,
                    QStringList &lAnswers, std::atomic<bool> &lBusy)
        : Host(lHost), Session(lSession), Line(lLine), Answers(lAnswers), fBusy(lBusy)
    {
    }

    // "+OK".
    void Ok() { Answers.append(QStringLiteral("+OK")); }
    // "+OK#" and lData.
    void Ok(const QString &lData) { Answers.append(QLatin1StringView("+OK#") % lData); }
    // "+ERR#", lCode, "#" and lText through the message translation.
    void Error(int lCode, const QString &lText);
    // "+ERR#" and lText as it stands: a device's or the database's own error.
    void ErrorText(const QString &lText) { Answers.append(QStringLiteral("+ERR#") + lText); }
    // "+ERR#" and the translated "Nie podano prawidłowych parametrów!".
    void ParameterError();
    // "+ERR#" and the translated "Brak połączenia z bazą danych!", with the reason the host
    // gives for running without its database when it gives one.
    void NoDatabase();

    // Lets other commands past the wait for this one: the pools it starts run command lines
    // of their own through the interpreter. Only the first call lets the turn go, so a
    // command that released it never clears the turn another command took since.
    void ReleaseTurn()
    {
        if (!fReleased) {
            fReleased = true;
            fBusy.store(false);
        }
    }

    IZulCommandHost &Host;
    TZulCommandSession &Session;
    const TZulCommandLine &Line;
    QStringList &Answers;

private:
    std::atomic<bool> &fBusy;
    bool fReleased = false;
};

// Runs the command; true when the script it came in must stop.
using TZulCommandHandler = bool (*)(TZulCommandCall &lCall);

// The check a command asks for before it runs; a refusal has answered already.
enum class TZulCommandGuard
{
    None,
    Printer,               // a current fiscal printer, whatever the channel's authorisation
    Permission,            // an authorised channel
    PermissionAndPrinter,  // an authorised channel, then a current fiscal printer
    ConnectedPrinter,      // a fiscal printer set up and connected, then an authorised channel
    Terminal,              // a payment terminal, whatever the channel's authorisation
    PermissionAndTerminal,  // an authorised channel, then a payment terminal
    ConnectedTerminal,     // a payment terminal, connected, then an authorised channel
    ConnectedTerminalEveryChannel,  // the same, without the HTTP server's exemption
    PermissionAndGPrinter,  // an authorised channel, then a page printer
    PermissionAndScanner,  // an authorised channel, then a scanner
};

struct TZulCommandEntry
{
    const char *Name;
    TZulCommandGuard Guard;
    TZulCommandHandler Handler;
    const char *Help;
    // Answered without holding off the automatic disconnection of the printers.
    bool Greeting = false;
    // A command only with argument text; without it the name is unknown.
    bool NeedsArguments = false;
    // A refusing guard also breaks off the script the line came in.
    bool BreakOnRefusal = false;
};

// The families of commands, one file each.
std::span<const TZulCommandEntry> ZulServiceCommands();   // greeting, clock, pools, close
std::span<const TZulCommandEntry> ZulAccessCommands();    // the passwords
std::span<const TZulCommandEntry> ZulPrinterCommands();   // the fiscal printer: choice and connection
std::span<const TZulCommandEntry> ZulPrinterStateCommands();  // the fiscal printer: settings and state
std::span<const TZulCommandEntry> ZulPrinterCashCommands();  // the fiscal printer: cash and reports
std::span<const TZulCommandEntry> ZulReceiptCommands();   // the fiscal printer: documents and forms
std::span<const TZulCommandEntry> ZulSettingsCommands();  // the settings file
std::span<const TZulCommandEntry> ZulJobCommands();       // the job tables and the card transactions
std::span<const TZulCommandEntry> ZulXmlJobCommands();    // a job handed in as a line
std::span<const TZulCommandEntry> ZulTerminalCommands();  // the payment terminal
std::span<const TZulCommandEntry> ZulPageCommands();      // the page printer and the scanner
std::span<const TZulCommandEntry> ZulCardCommands();      // card payments: the dialog and the money requests

// The SQL forms: a line whose first characters are "SELECT ", "DELETE ", "INSERT ",
// "UPDATE ", "ALTER " or "TABLES", in any case.
bool ZulIsSqlLine(const QString &lFullLine);
// Runs the call's full line as a statement on the service database and answers it.
[[nodiscard]] bool ZulRunSqlLine(TZulCommandCall &lCall);

// The raw printer frame: a line whose name begins "<".
bool ZulIsRawFrameLine(const TZulCommandLine &lLine);
// Sends the call's full line after its "<" to the fiscal printer as a frame and answers the reply.
[[nodiscard]] bool ZulRunRawFrame(TZulCommandCall &lCall);
