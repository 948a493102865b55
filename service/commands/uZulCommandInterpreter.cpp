#include "uZulCommandInterpreter.h"

#include "ZulFiscalPrinter.h"
#include "ZulTranslate.h"

namespace {

// The source code of the HTTP server, which checks its own password.
constexpr int32_t kHttpSource = 6;

QString okWith(const QString &lData)
{
    return QStringLiteral("+OK#") + lData;
}

QString error(int lCode, const QString &lText)
{
    return QStringLiteral("+ERR#%1#").arg(lCode) + ZulTTL(lText);
}

// Clears the busy flag however the command ends.
class TBusyTurn
{
public:
    explicit TBusyTurn(std::atomic<bool> &lBusy) : fBusy(lBusy) {}
    ~TBusyTurn() { fBusy.store(false); }
    TBusyTurn(const TBusyTurn &) = delete;
    TBusyTurn &operator=(const TBusyTurn &) = delete;

private:
    std::atomic<bool> &fBusy;
};

} // namespace

const TZulCommandInterpreter::TCommand TZulCommandInterpreter::kCommands[] = {
    {"HELLO", true, TGuard::None, &TZulCommandInterpreter::cmdHello, "the program's name and version"},
    {"VERSION", true, TGuard::None, &TZulCommandInterpreter::cmdHello, "the program's name and version"},
    {"DATE", true, TGuard::None, &TZulCommandInterpreter::cmdDate, "today's date"},
    {"TIME", true, TGuard::None, &TZulCommandInterpreter::cmdTime, "the time of day"},
    {"DATETIME", true, TGuard::None, &TZulCommandInterpreter::cmdDateTime, "today's date and the time"},
    {"PASSWORD", true, TGuard::None, &TZulCommandInterpreter::cmdPassword, "authorises the channel: password"},
    {"PASSWORDZUL", true, TGuard::None, &TZulCommandInterpreter::cmdPasswordZul,
     "authorises the channel: service password"},
    {"CONNECTED", false, TGuard::PermissionAndPrinter, &TZulCommandInterpreter::cmdConnected,
     "1 when the fiscal printer is connected, else 0"},
    {"INTRANSACTION", false, TGuard::ConnectedPrinter, &TZulCommandInterpreter::cmdInTransaction,
     "1 when the fiscal printer has a document open, else 0"},
};

bool TZulCommandInterpreter::Run(TZulCommandSession &lSession, QStringList &lAnswers, const QString &lLine)
{
    const TZulCommandLine line = TZulCommandLine::Parse(lLine);
    if (line.Comment || !passesFilter(lSession, line))
        return false;
    if (!takeTurn()) {
        lAnswers.append(QStringLiteral("+ERR#Transaction in progress..."));
        return true;
    }
    const TBusyTurn turn(fBusy);
    return dispatch(lSession, line, lAnswers);
}

TZulCommandRunner TZulCommandInterpreter::Runner()
{
    return [this](TZulCommandSession &lSession, QStringList &lAnswers, const QString &lLine) {
        return Run(lSession, lAnswers, lLine);
    };
}

QStringList TZulCommandInterpreter::HelpLines()
{
    QStringList lines;
    for (const TCommand &command : kCommands)
        lines.append(QLatin1StringView(command.Name) + QStringLiteral(" - ") + QLatin1StringView(command.Help));
    return lines;
}

bool TZulCommandInterpreter::takeTurn()
{
    const auto giveUp = fHost.Monotonic() + kBusyWait;
    bool expected = false;
    while (!fBusy.compare_exchange_strong(expected, true)) {
        if (fHost.Monotonic() >= giveUp)
            return false;
        fHost.WaitStep();
        expected = false;
    }
    return true;
}

bool TZulCommandInterpreter::passesFilter(const TZulCommandSession &lSession, const TZulCommandLine &lLine) const
{
    if (lLine.ProtocolFilter.isEmpty())
        return true;
    const std::shared_ptr<TZulFiscalPrinter> &printer = lSession.Printer();
    return printer && ZulProtocolFilterMatches(lLine.ProtocolFilter, printer->lastProtocol());
}

bool TZulCommandInterpreter::dispatch(TZulCommandSession &lSession, const TZulCommandLine &lLine,
                                      QStringList &lAnswers)
{
    const TCommand *command = find(lLine.Name);
    if (!command || !command->Greeting)
        fHost.CommandArrived();
    if (!command) {
        lAnswers.append(error(1, QStringLiteral("Nierozponana komenda: ")) + lLine.Name);
        return false;
    }
    if (!passesGuard(command->Guard, lSession, lAnswers))
        return false;
    return (this->*command->Handler)(lSession, lLine, lAnswers);
}

const TZulCommandInterpreter::TCommand *TZulCommandInterpreter::find(const QString &lName)
{
    for (const TCommand &command : kCommands) {
        if (lName == QLatin1StringView(command.Name))
            return &command;
    }
    return nullptr;
}

bool TZulCommandInterpreter::passesGuard(TGuard lGuard, TZulCommandSession &lSession, QStringList &lAnswers)
{
    switch (lGuard) {
    case TGuard::None:
        return true;
    case TGuard::PermissionAndPrinter:
        return checkPermission(lSession, lAnswers) && requirePrinter(lSession, lAnswers);
    case TGuard::ConnectedPrinter:
        return requireConnectedPrinter(lSession, lAnswers);
    }
    return false;
}

bool TZulCommandInterpreter::checkPermission(const TZulCommandSession &lSession, QStringList &lAnswers) const
{
    if (!lSession.VerifyPermission() || lSession.Source() == kHttpSource || fHost.CommandPassword().isEmpty() ||
        lSession.Authorized())
        return true;
    lAnswers.append(error(3, QStringLiteral("Brak autoryzacji do wykonywania komend (1)!")));
    return false;
}

bool TZulCommandInterpreter::requirePrinter(const TZulCommandSession &lSession, QStringList &lAnswers)
{
    if (lSession.Printer())
        return true;
    lAnswers.append(error(3, QStringLiteral("Brak zainicjowanej drukarki fiskalnej!")));
    return false;
}

// The printer is set up and connected before the channel's authorisation is looked at, so an
// unauthorised channel still brings the printer up.
bool TZulCommandInterpreter::requireConnectedPrinter(TZulCommandSession &lSession, QStringList &lAnswers)
{
    if (!lSession.Printer())
        lSession.setPrinter(fHost.InitialisePrinters());
    if (!requirePrinter(lSession, lAnswers))
        return false;
    TZulFiscalPrinter &printer = *lSession.Printer();
    if (!printer.Connected() && !printer.AutoConnect()) {
        lAnswers.append(error(2, QStringLiteral("Drukarka nie jest podłączona!")));
        return false;
    }
    return checkPermission(lSession, lAnswers);
}

// ---- Commands -------------------------------------------------------------------------------

bool TZulCommandInterpreter::cmdHello(TZulCommandSession &, const TZulCommandLine &, QStringList &lAnswers)
{
    lAnswers.append(okWith(fHost.ProgramTitle()));
    return false;
}

bool TZulCommandInterpreter::cmdDate(TZulCommandSession &, const TZulCommandLine &, QStringList &lAnswers)
{
    lAnswers.append(okWith(fHost.LocalNow().toString(QStringLiteral("yyyy-MM-dd"))));
    return false;
}

bool TZulCommandInterpreter::cmdTime(TZulCommandSession &, const TZulCommandLine &, QStringList &lAnswers)
{
    lAnswers.append(okWith(fHost.LocalNow().toString(QStringLiteral("HH:mm:ss"))));
    return false;
}

bool TZulCommandInterpreter::cmdDateTime(TZulCommandSession &, const TZulCommandLine &, QStringList &lAnswers)
{
    lAnswers.append(okWith(fHost.LocalNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    return false;
}

bool TZulCommandInterpreter::cmdPassword(TZulCommandSession &lSession, const TZulCommandLine &lLine,
                                         QStringList &lAnswers)
{
    return authorise(lSession, lLine.ArgumentText == fHost.CommandPassword(), lAnswers);
}

bool TZulCommandInterpreter::cmdPasswordZul(TZulCommandSession &lSession, const TZulCommandLine &lLine,
                                            QStringList &lAnswers)
{
    // The fixed service password is only the default of the configured one: a password of
    // the user's own takes its place here too, so no built-in text opens a configured service.
    return authorise(lSession, lLine.ArgumentText == fHost.CommandPassword(), lAnswers);
}

// A wrong password breaks off the script it came in.
bool TZulCommandInterpreter::authorise(TZulCommandSession &lSession, bool lRight, QStringList &lAnswers)
{
    if (!lRight) {
        lAnswers.append(error(4, QStringLiteral("Niepoprawne hasło!")));
        return true;
    }
    lSession.setAuthorized();
    lAnswers.append(QStringLiteral("+OK"));
    return false;
}

bool TZulCommandInterpreter::cmdConnected(TZulCommandSession &lSession, const TZulCommandLine &,
                                          QStringList &lAnswers)
{
    lAnswers.append(okWith(lSession.Printer()->Connected() ? QStringLiteral("1") : QStringLiteral("0")));
    return false;
}

bool TZulCommandInterpreter::cmdInTransaction(TZulCommandSession &lSession, const TZulCommandLine &,
                                              QStringList &lAnswers)
{
    lAnswers.append(okWith(lSession.Printer()->InTransaction() ? QStringLiteral("1") : QStringLiteral("0")));
    return false;
}
