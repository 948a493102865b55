// TZulCommandInterpreter, the command language every channel shares: it takes one line apart,
// waits for a command that is still running, checks the device and the channel's
// authorisation the command asks for, runs the command from its family's table and appends
// its answers.
#pragma once

#include "service/commands/uZulCommandCall.h"
#include "service/commands/uZulCommandHost.h"
#include "service/commands/uZulCommandLine.h"
#include "service/commands/uZulCommandSession.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>

class TZulCommandInterpreter
{
public:
    // How long a command waits for the one that runs before it is refused.
    static constexpr std::chrono::seconds kBusyWait{10};

    explicit TZulCommandInterpreter(IZulCommandHost &lHost);
    TZulCommandInterpreter(const TZulCommandInterpreter &) = delete;
    TZulCommandInterpreter &operator=(const TZulCommandInterpreter &) = delete;

    // Runs lLine in lSession and appends its answers to lAnswers. Comments and lines filtered
    // for another protocol are not answered. A line that finds another command still running
    // after kBusyWait, or once the program's end is asked for, is refused with
    // "+ERR#Transaction in progress...". True when the script the line belongs to must stop
    // (a wrong password, a refused line); exceptions of a command pass to the caller with the
    // interpreter free again.
    bool Run(TZulCommandSession &lSession, QStringList &lAnswers, const QString &lLine);
    // The same for a line taken apart already.
    bool Run(TZulCommandSession &lSession, QStringList &lAnswers, const TZulCommandLine &lLine);
    // Whether lLine is one of the greetings, clocks and passwords: commands that touch neither a
    // device nor anything another command changes. Such a line that finds the turn held by a
    // command on the main thread, from inside it (a server answering during that command's
    // device wait), runs at once beside it, in its own session.
    [[nodiscard]] static bool NeedsNoTurn(const TZulCommandLine &lLine);
    // "+ERR#Transaction in progress...": the refusal of a line that waited for the running command.
    static QString BusyAnswer() { return QStringLiteral("+ERR#Transaction in progress..."); }
    // The runner of lines taken apart, for the command servers.
    TZulCommandLineRunner Runner();
    // Whether lSession may run the guarded commands; when not, appends the refusal
    // "+ERR#3#" and the translated "Brak autoryzacji do wykonywania komend (1)!".
    // The HTTP server checks its own password, so its sessions pass unless lHttpExempt is off.
    [[nodiscard]] bool Permits(const TZulCommandSession &lSession, QStringList &lAnswers,
                               bool lHttpExempt = true) const;

    // Each command's name and what it does, one line each, family by family.
    static QStringList HelpLines();

private:
    // Waits until no command runs and takes the turn; false when kBusyWait passed first.
    [[nodiscard]] bool takeTurn();
    // Runs a line that needs no turn beside the command that holds it.
    [[nodiscard]] bool runBeside(TZulCommandSession &lSession, QStringList &lAnswers, const TZulCommandLine &lLine);
    [[nodiscard]] bool passesFilter(const TZulCommandSession &lSession, const TZulCommandLine &lLine) const;
    [[nodiscard]] bool dispatch(TZulCommandCall &lCall);
    const TZulCommandEntry *find(const TZulCommandLine &lLine) const;
    [[nodiscard]] bool passesGuard(TZulCommandGuard lGuard, TZulCommandCall &lCall);
    [[nodiscard]] bool checkPermission(TZulCommandCall &lCall, bool lHttpExempt = true) const;
    [[nodiscard]] static bool requirePrinter(TZulCommandCall &lCall);
    [[nodiscard]] bool requireConnectedPrinter(TZulCommandCall &lCall);
    [[nodiscard]] bool requireTerminal(TZulCommandCall &lCall) const;
    [[nodiscard]] bool requireConnectedTerminal(TZulCommandCall &lCall, bool lHttpExempt = true) const;
    [[nodiscard]] bool requireGPrinter(TZulCommandCall &lCall) const;
    [[nodiscard]] bool requireScanner(TZulCommandCall &lCall) const;

    IZulCommandHost &fHost;
    QHash<QString, const TZulCommandEntry *> fCommands;
    std::atomic<bool> fBusy{false};
    std::atomic<bool> fTurnOnMainThread{false};  // the last turn taken was taken there
};
