// TZulCommandInterpreter, the command language every channel shares: it takes one line apart,
// waits for a command that is still running, checks the device and the channel's
// authorisation the command asks for, runs the command from its table and appends its answers.
#pragma once

#include "uZulCommandLine.h"
#include "uZulCommandSession.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <memory>

class TZulFiscalPrinter;

// What the interpreter asks of the service around it.
class IZulCommandHost
{
public:
    virtual ~IZulCommandHost() = default;
    // The program's name and version as the greeting gives them.
    virtual QString ProgramTitle() const = 0;
    // The password a channel sends with PASSWORD; empty when the channels need none.
    virtual QString CommandPassword() const = 0;
    // Sets up the fiscal printers and answers the current one; null when there is none.
    virtual std::shared_ptr<TZulFiscalPrinter> InitialisePrinters() = 0;
    // The wall clock the date and time commands answer.
    virtual QDateTime LocalNow() const = 0;
    // A command beyond the greetings arrived: the automatic disconnection of the printers
    // starts its idle count again.
    virtual void CommandArrived() = 0;
    // The clock that bounds the wait for a running command.
    virtual std::chrono::steady_clock::time_point Monotonic() const = 0;
    // One step of that wait: serve the calls queued to this thread, then pause briefly.
    virtual void WaitStep() = 0;
};

class TZulCommandInterpreter
{
public:
    // How long a command waits for the one that runs before it is refused.
    static constexpr std::chrono::seconds kBusyWait{10};

    explicit TZulCommandInterpreter(IZulCommandHost &lHost) : fHost(lHost) {}
    TZulCommandInterpreter(const TZulCommandInterpreter &) = delete;
    TZulCommandInterpreter &operator=(const TZulCommandInterpreter &) = delete;

    // Runs lLine in lSession and appends its answers to lAnswers. Comments and lines filtered
    // for another protocol are not answered. A line that finds another command still running
    // after kBusyWait is refused with "+ERR#Transaction in progress...". True when the
    // script the line belongs to must stop (a wrong password, a refused line); exceptions of
    // a command pass to the caller with the interpreter free again.
    bool Run(TZulCommandSession &lSession, QStringList &lAnswers, const QString &lLine);
    // The line's runner for a command session's owner.
    TZulCommandRunner Runner();

    // Each command's name and what it does, one line each, in table order.
    static QStringList HelpLines();

private:
    // The check a command's table entry asks for before it runs.
    enum class TGuard
    {
        None,
        PermissionAndPrinter,  // an authorised channel, then a current fiscal printer
        ConnectedPrinter,      // a fiscal printer set up and connected, then an authorised channel
    };
    using THandler = bool (TZulCommandInterpreter::*)(TZulCommandSession &, const TZulCommandLine &,
                                                      QStringList &);
    struct TCommand
    {
        const char *Name;
        bool Greeting;  // answered without holding off the automatic disconnection
        TGuard Guard;
        THandler Handler;
        const char *Help;
    };
    static const TCommand kCommands[];

    // Waits until no command runs and takes the turn; false when kBusyWait passed first.
    bool takeTurn();
    bool passesFilter(const TZulCommandSession &lSession, const TZulCommandLine &lLine) const;
    bool dispatch(TZulCommandSession &lSession, const TZulCommandLine &lLine, QStringList &lAnswers);
    static const TCommand *find(const QString &lName);
    bool passesGuard(TGuard lGuard, TZulCommandSession &lSession, QStringList &lAnswers);
    bool checkPermission(const TZulCommandSession &lSession, QStringList &lAnswers) const;
    static bool requirePrinter(const TZulCommandSession &lSession, QStringList &lAnswers);
    bool requireConnectedPrinter(TZulCommandSession &lSession, QStringList &lAnswers);
    static bool authorise(TZulCommandSession &lSession, bool lRight, QStringList &lAnswers);

    bool cmdHello(TZulCommandSession &lSession, const TZulCommandLine &lLine, QStringList &lAnswers);
    bool cmdDate(TZulCommandSession &lSession, const TZulCommandLine &lLine, QStringList &lAnswers);
    bool cmdTime(TZulCommandSession &lSession, const TZulCommandLine &lLine, QStringList &lAnswers);
    bool cmdDateTime(TZulCommandSession &lSession, const TZulCommandLine &lLine, QStringList &lAnswers);
    bool cmdPassword(TZulCommandSession &lSession, const TZulCommandLine &lLine, QStringList &lAnswers);
    bool cmdPasswordZul(TZulCommandSession &lSession, const TZulCommandLine &lLine, QStringList &lAnswers);
    bool cmdConnected(TZulCommandSession &lSession, const TZulCommandLine &lLine, QStringList &lAnswers);
    bool cmdInTransaction(TZulCommandSession &lSession, const TZulCommandLine &lLine, QStringList &lAnswers);

    IZulCommandHost &fHost;
    std::atomic<bool> fBusy{false};
};
