#include "service/commands/uZulCommandInterpreter.h"

#include "framework/ZulApp.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "devices/terminal/ZulPaymentTerminal.h"
#include "core/ZulTranslate.h"
#include "platform/ZulEndingWait.h"
#include "platform/ZulMainThread.h"
#include "service/commands/uZulPrinterAnswers.h"
#include "service/queue/uZulPrinterTables.h"

#include <initializer_list>

namespace {

// Every family's table, in the order the help lists them.
const std::initializer_list<std::span<const TZulCommandEntry> (*)()> kFamilies = {
    &ZulServiceCommands, &ZulAccessCommands, &ZulPrinterCommands, &ZulPrinterStateCommands, &ZulPrinterCashCommands,
    &ZulReceiptCommands,
    &ZulSettingsCommands, &ZulJobCommands, &ZulXmlJobCommands, &ZulTerminalCommands, &ZulCardCommands,
    &ZulPageCommands,
};

// Lets the call's turn go however the command ends, unless the command let it go already.
class TBusyTurn
{
public:
    explicit TBusyTurn(TZulCommandCall &lCall) : fCall(lCall) {}
    ~TBusyTurn() { fCall.ReleaseTurn(); }
    TBusyTurn(const TBusyTurn &) = delete;
    TBusyTurn &operator=(const TBusyTurn &) = delete;

private:
    TZulCommandCall &fCall;
};

} // namespace

void TZulCommandCall::Error(int lCode, const QString &lText)
{
    Answers.append(QStringLiteral("+ERR#%1#").arg(lCode) + ZulTTL(lText));
}

void TZulCommandCall::ParameterError()
{
    ErrorText(ZulTTL(QStringLiteral("Nie podano prawidłowych parametrów!")));
}

void TZulCommandCall::NoDatabase()
{
    const QString problem = Host.DatabaseProblem();
    ErrorText(ZulTTL(QStringLiteral("Brak połączenia z bazą danych!")) +
              (problem.isEmpty() ? QString() : QLatin1Char(' ') + problem));
}

TZulCommandInterpreter::TZulCommandInterpreter(IZulCommandHost &lHost) : fHost(lHost)
{
    for (const auto family : kFamilies) {
        for (const TZulCommandEntry &command : family())
            fCommands.insert(QLatin1StringView(command.Name), &command);
    }
}

bool TZulCommandInterpreter::Run(TZulCommandSession &lSession, QStringList &lAnswers, const QString &lLine)
{
    return Run(lSession, lAnswers, TZulCommandLine::Parse(lLine));
}

bool TZulCommandInterpreter::Run(TZulCommandSession &lSession, QStringList &lAnswers, const TZulCommandLine &lLine)
{
    if (lLine.Comment || !passesFilter(lSession, lLine))
        return false;
    // On the main thread, a turn held there is the command this line is nested in.
    const bool mainThread = ZulOnMainThread();
    if (fBusy && fTurnOnMainThread && mainThread && NeedsNoTurn(lLine))
        return runBeside(lSession, lAnswers, lLine);
    if (!takeTurn()) {
        lAnswers.append(BusyAnswer());
        return true;
    }
    fTurnOnMainThread = mainThread;
    TZulCommandCall call(fHost, lSession, lLine, lAnswers, fBusy);
    const TBusyTurn turn(call);
    if (lSession.Journal().Record(lLine))
        TZulApp::resetRegionalSettings();
    return dispatch(call);
}

bool TZulCommandInterpreter::NeedsNoTurn(const TZulCommandLine &lLine)
{
    if (lLine.Comment || !lLine.ProtocolFilter.isEmpty())
        return false;
    for (const auto family : kFamilies) {
        for (const TZulCommandEntry &command : family()) {
            if (lLine.Name == QLatin1StringView(command.Name))
                return command.Greeting && command.Guard == TZulCommandGuard::None;
        }
    }
    return false;
}

// The call holds a turn of its own, which nobody else waits for.
bool TZulCommandInterpreter::runBeside(TZulCommandSession &lSession, QStringList &lAnswers,
                                       const TZulCommandLine &lLine)
{
    std::atomic<bool> ownTurn{true};
    TZulCommandCall call(fHost, lSession, lLine, lAnswers, ownTurn);
    static_cast<void>(lSession.Journal().Record(lLine));
    return dispatch(call);
}

TZulCommandLineRunner TZulCommandInterpreter::Runner()
{
    return [this](TZulCommandSession &lSession, QStringList &lAnswers, const TZulCommandLine &lLine) {
        return Run(lSession, lAnswers, lLine);
    };
}

QStringList TZulCommandInterpreter::HelpLines()
{
    QStringList lines;
    for (const auto family : kFamilies) {
        for (const TZulCommandEntry &command : family())
            lines.append(QLatin1StringView(command.Name) + QStringLiteral(" - ") + QLatin1StringView(command.Help));
    }
    return lines;
}

// The clock is read only when the turn is taken: most lines find the interpreter free.
bool TZulCommandInterpreter::takeTurn()
{
    bool expected = false;
    if (fBusy.compare_exchange_strong(expected, true))
        return true;
    const auto giveUp = fHost.Monotonic() + kBusyWait;
    return ZulTryUntil(
        [this] {
            bool free = false;
            return fBusy.compare_exchange_strong(free, true);
        },
        [this, giveUp] { return fHost.Monotonic() >= giveUp; }, [this] { fHost.WaitStep(); });
}

bool TZulCommandInterpreter::passesFilter(const TZulCommandSession &lSession, const TZulCommandLine &lLine) const
{
    if (lLine.ProtocolFilter.isEmpty())
        return true;
    const std::shared_ptr<TZulFiscalPrinter> &printer = lSession.Printer();
    return printer && ZulProtocolFilterMatches(lLine.ProtocolFilter, printer->lastProtocol());
}

// The greetings first, then the SQL forms on the whole line, then the named commands and the
// raw printer frame.
bool TZulCommandInterpreter::dispatch(TZulCommandCall &lCall)
{
    const TZulCommandEntry *command = find(lCall.Line);
    if (command && command->Greeting)
        return passesGuard(command->Guard, lCall) && command->Handler(lCall);
    fHost.CommandArrived();
    if (ZulIsSqlLine(lCall.Line.FullLine))
        return checkPermission(lCall) ? ZulRunSqlLine(lCall) : false;
    if (!command && ZulIsRawFrameLine(lCall.Line))
        return requireConnectedPrinter(lCall) && ZulRunRawFrame(lCall);
    if (!command) {
        lCall.Error(1, QStringLiteral("Nierozponana komenda: "));
        lCall.Answers.last() += lCall.Line.Name;
        return false;
    }
    if (!passesGuard(command->Guard, lCall))
        return command->BreakOnRefusal;
    return command->Handler(lCall);
}

const TZulCommandEntry *TZulCommandInterpreter::find(const TZulCommandLine &lLine) const
{
    const TZulCommandEntry *command = fCommands.value(lLine.Name);
    if (command && command->NeedsArguments && lLine.ArgumentText.isEmpty())
        return nullptr;
    return command;
}

bool TZulCommandInterpreter::passesGuard(TZulCommandGuard lGuard, TZulCommandCall &lCall)
{
    switch (lGuard) {
    case TZulCommandGuard::None:
        return true;
    case TZulCommandGuard::Printer:
        return requirePrinter(lCall);
    case TZulCommandGuard::Permission:
        return checkPermission(lCall);
    case TZulCommandGuard::PermissionAndPrinter:
        return checkPermission(lCall) && requirePrinter(lCall);
    case TZulCommandGuard::ConnectedPrinter:
        return requireConnectedPrinter(lCall);
    case TZulCommandGuard::Terminal:
        return requireTerminal(lCall);
    case TZulCommandGuard::PermissionAndTerminal:
        return checkPermission(lCall) && requireTerminal(lCall);
    case TZulCommandGuard::ConnectedTerminal:
        return requireConnectedTerminal(lCall);
    case TZulCommandGuard::ConnectedTerminalEveryChannel:
        return requireConnectedTerminal(lCall, false);
    case TZulCommandGuard::PermissionAndGPrinter:
        return checkPermission(lCall) && requireGPrinter(lCall);
    case TZulCommandGuard::PermissionAndScanner:
        return checkPermission(lCall) && requireScanner(lCall);
    }
    return false;
}

bool TZulCommandInterpreter::checkPermission(TZulCommandCall &lCall, bool lHttpExempt) const
{
    return Permits(lCall.Session, lCall.Answers, lHttpExempt);
}

bool TZulCommandInterpreter::Permits(const TZulCommandSession &lSession, QStringList &lAnswers,
                                     bool lHttpExempt) const
{
    if (!lSession.VerifyPermission() || (lHttpExempt && lSession.Source() == ZulJobSource::Http) ||
        fHost.CommandPassword().isEmpty() || lSession.Authorized())
        return true;
    lAnswers.append(QStringLiteral("+ERR#3#") + ZulTTL(QStringLiteral("Brak autoryzacji do wykonywania komend (1)!")));
    return false;
}

bool TZulCommandInterpreter::requirePrinter(TZulCommandCall &lCall)
{
    if (lCall.Session.Printer())
        return true;
    lCall.Error(3, QStringLiteral("Brak zainicjowanej drukarki fiskalnej!"));
    return false;
}

// The printer is set up and connected before the channel's authorisation is looked at, so an
// unauthorised channel still brings the printer up.
bool TZulCommandInterpreter::requireConnectedPrinter(TZulCommandCall &lCall)
{
    TZulCommandSession &session = lCall.Session;
    if (!session.Printer())
        session.setPrinter(fHost.InitialisePrinters());
    if (!requirePrinter(lCall))
        return false;
    if (!session.Printer()->Connected() && !ZulConnectPrinter(lCall)) {
        lCall.Error(2, QStringLiteral("Drukarka nie jest podłączona!"));
        return false;
    }
    return checkPermission(lCall);
}

// A session without a terminal, page printer or scanner of its own takes the service's
// current one; without any, "+ERR#3#" and the device's text.
bool TZulCommandInterpreter::requireTerminal(TZulCommandCall &lCall) const
{
    TZulCommandSession &session = lCall.Session;
    if (!session.Terminal())
        session.setTerminal(fHost.CurrentTerminal());
    if (session.Terminal())
        return true;
    lCall.Error(3, QStringLiteral("Brak zainicjowanego terminala!"));
    return false;
}

// The terminal is connected (one AutoConnect) before the channel's authorisation is looked at.
bool TZulCommandInterpreter::requireConnectedTerminal(TZulCommandCall &lCall, bool lHttpExempt) const
{
    if (!requireTerminal(lCall))
        return false;
    TZulPaymentTerminal &terminal = *lCall.Session.Terminal();
    if (!terminal.Connected() && !terminal.AutoConnect()) {
        lCall.Error(2, QStringLiteral("Terminal nie jest podłączony!"));
        return false;
    }
    return checkPermission(lCall, lHttpExempt);
}

bool TZulCommandInterpreter::requireGPrinter(TZulCommandCall &lCall) const
{
    TZulCommandSession &session = lCall.Session;
    if (!session.GPrinter())
        session.setGPrinter(fHost.CurrentGPrinter());
    if (session.GPrinter())
        return true;
    lCall.Error(3, QStringLiteral("Brak zainicjowanej drukarki!"));
    return false;
}

bool TZulCommandInterpreter::requireScanner(TZulCommandCall &lCall) const
{
    TZulCommandSession &session = lCall.Session;
    if (!session.Scanner())
        session.setScanner(fHost.CurrentScanner());
    if (session.Scanner())
        return true;
    lCall.Error(3, QStringLiteral("Brak zainicjowanego skanera!"));
    return false;
}
