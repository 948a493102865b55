// The payment terminal's commands: the session's terminal chosen and connected, its state and
// the operations that need no card-payment dialog.
#include "service/commands/uZulCommandCall.h"

#include "devices/terminal/ZulPaymentTerminal.h"
#include "core/ZulTranslate.h"

#include <utility>

namespace {

// The session's terminal; the command's guard made sure there is one.
TZulPaymentTerminal &sessionTerminal(const TZulCommandCall &lCall)
{
    return *lCall.Session.Terminal();
}

// "+ERR#" and the terminal's last error.
void answerTerminalError(TZulCommandCall &lCall)
{
    lCall.ErrorText(sessionTerminal(lCall).LastErrorStr());
}

// "+OK" when lDone, else the terminal's error.
void answerDone(TZulCommandCall &lCall, bool lDone)
{
    if (lDone)
        lCall.Ok();
    else
        answerTerminalError(lCall);
}

bool cmdProtocols(TZulCommandCall &lCall)
{
    QString names = TZulPaymentTerminal::getSupportedProtocols().trimmed();
    lCall.Ok(names.replace(QStringLiteral("\r\n"), QStringLiteral("|")));
    return false;
}

bool cmdConnected(TZulCommandCall &lCall)
{
    lCall.Ok(sessionTerminal(lCall).Connected() ? QStringLiteral("1") : QStringLiteral("0"));
    return false;
}

// A terminal that refuses to let its connection go (a payment runs on it) says why.
bool cmdDisconnect(TZulCommandCall &lCall)
{
    answerDone(lCall, sessionTerminal(lCall).Disconnect());
    return false;
}

// The outcome is not answered: TERMINAL_CONNECTED tells it.
bool cmdConnect(TZulCommandCall &lCall)
{
    static_cast<void>(sessionTerminal(lCall).AutoConnect());
    lCall.Ok();
    return false;
}

// A terminal that is not connected has nothing to let go and connects at once; a connected
// one that refuses to let go keeps its connection and the command fails.
bool cmdReconnect(TZulCommandCall &lCall)
{
    TZulPaymentTerminal &terminal = sessionTerminal(lCall);
    if (terminal.Connected() && !terminal.Disconnect()) {
        answerTerminalError(lCall);
        return false;
    }
    static_cast<void>(terminal.AutoConnect());
    lCall.Ok(QString());
    return false;
}

// A terminal's entry: list name, port, protocol, address and TCP port.
QString terminalEntry(const QString &lName, const TZulPaymentTerminal &lTerminal)
{
    return lName + QLatin1Char('|') + lTerminal.COM() + QLatin1Char('|') + lTerminal.Protocol() + QLatin1Char('|') +
           lTerminal.IP() + QLatin1Char(':') + QString::number(lTerminal.Port());
}

bool cmdTerminals(TZulCommandCall &lCall)
{
    const TZulDeviceEntries<TZulPaymentTerminal> terminals = lCall.Host.Terminals();
    QString entries;
    for (const auto &[name, terminal] : terminals)
        entries += terminalEntry(name, *terminal) + QLatin1Char('#');
    lCall.Ok(QString::number(terminals.size()) + QLatin1Char('#') + entries.trimmed());
    return false;
}

// The first listed terminal named lWanted, in any letter case; a number is a name like any
// other. Null when none is.
std::shared_ptr<TZulPaymentTerminal> namedTerminal(const TZulCommandCall &lCall, const QString &lWanted)
{
    for (const auto &[name, terminal] : lCall.Host.Terminals()) {
        if (name.compare(lWanted, Qt::CaseInsensitive) == 0)
            return terminal;
    }
    return nullptr;
}

// One argument chooses the session's terminal by name; two give the session's terminal
// another port and protocol for its next connection. The terminal then connects unless it is
// connected already: a connected terminal keeps its connection. Only this session's choice
// changes.
bool cmdSetTerminal(TZulCommandCall &lCall)
{
    const QStringList &arguments = lCall.Line.Arguments;
    if (arguments.isEmpty()) {
        lCall.ParameterError();
        return false;
    }
    if (arguments.size() >= 2) {
        sessionTerminal(lCall).setLastCom(arguments[0]);
        sessionTerminal(lCall).setLastProtocol(arguments[1]);
    } else {
        std::shared_ptr<TZulPaymentTerminal> chosen = namedTerminal(lCall, arguments[0]);
        if (!chosen) {
            lCall.ErrorText(ZulTTL(QStringLiteral("Nie odnaleziono terminala o tej nazwie!")));
            return false;
        }
        lCall.Session.setTerminal(std::move(chosen));
    }
    static_cast<void>(sessionTerminal(lCall).AutoConnect());
    lCall.Ok();
    return false;
}

// "+OK#" and lValue; an empty value fails with the terminal's error.
bool answerNonEmpty(TZulCommandCall &lCall, const QString &lValue)
{
    if (lValue.isEmpty())
        answerTerminalError(lCall);
    else
        lCall.Ok(lValue);
    return false;
}

bool cmdGetProtocol(TZulCommandCall &lCall)
{
    return answerNonEmpty(lCall, sessionTerminal(lCall).Protocol());
}

bool cmdGetCom(TZulCommandCall &lCall)
{
    return answerNonEmpty(lCall, sessionTerminal(lCall).COM());
}

// The status fields come from one status reply, read together while other threads poll.
bool cmdStatus(TZulCommandCall &lCall)
{
    const TZulPaymentTerminal &terminal = sessionTerminal(lCall);
    const TZulTerminalStatus status = terminal.lastStatus();
    lCall.Ok(QString::number(status.Code) + QLatin1Char('#') + status.Text + QLatin1Char('#') + status.Ext +
             QLatin1Char('#') + terminal.lastLogStr());
    return false;
}

bool cmdLast(TZulCommandCall &lCall)
{
    lCall.Ok(TZulPaymentTerminal::EncodeString(sessionTerminal(lCall).lastTransaction()));
    return false;
}

bool cmdFncStatus(TZulCommandCall &lCall)
{
    int32_t status = 0;
    QString description;
    QString sequence;
    QStringList extended;
    if (!sessionTerminal(lCall).fncStatus(status, description, sequence, &extended)) {
        answerTerminalError(lCall);
        return false;
    }
    QString prompt;
    for (const QString &line : std::as_const(extended))
        prompt += line + QStringLiteral("\r\n");
    lCall.Ok(QString::number(status) + QLatin1Char('#') + description + QLatin1Char('#') + sequence +
             QLatin1Char('#') + prompt);
    return false;
}

// A text holding a frame's control bytes is refused by the terminal's driver before anything
// is sent; its error is the answer.
bool cmdFncDataInput(TZulCommandCall &lCall)
{
    const QStringList &arguments = lCall.Line.Arguments;
    answerDone(lCall, sessionTerminal(lCall).fncDataInput(arguments.value(0), arguments.value(1)));
    return false;
}

bool cmdFncConnectTms(TZulCommandCall &lCall)
{
    answerDone(lCall, sessionTerminal(lCall).fncConnectTMS());
    return false;
}

bool cmdFncBatchRead(TZulCommandCall &lCall)
{
    answerDone(lCall, sessionTerminal(lCall).fncBatchRead());
    return false;
}

constexpr TZulCommandGuard kTerminal = TZulCommandGuard::Terminal;
constexpr TZulCommandGuard kPermission = TZulCommandGuard::Permission;
constexpr TZulCommandGuard kChosen = TZulCommandGuard::PermissionAndTerminal;
constexpr TZulCommandGuard kConnected = TZulCommandGuard::ConnectedTerminal;

const TZulCommandEntry kCommands[] = {
    {"TERMINAL_PROTOCOLS", kTerminal, &cmdProtocols, "the payment terminal protocols this program speaks, joined by |"},
    {"TERMINAL_CONNECTED", kChosen, &cmdConnected, "1 when the payment terminal is connected, else 0"},
    {"TERMINAL_DISCONNECT", kChosen, &cmdDisconnect, "disconnects the payment terminal"},
    {"TERMINAL_CONNECT", kChosen, &cmdConnect, "connects the payment terminal"},
    {"TERMINALS", kPermission, &cmdTerminals,
     "the number of payment terminals and each one's name|port|protocol|ip:port#"},
    {"SETTERMINAL", kChosen, &cmdSetTerminal,
     "chooses the payment terminal by name, or gives it a port#protocol, and connects it"},
    {"TERMINAL_RECONNECT", kChosen, &cmdReconnect, "disconnects the payment terminal and connects it again"},
    {"TERMINAL_GETPROTOCOL", kConnected, &cmdGetProtocol, "the payment terminal's protocol"},
    {"TERMINAL_GETCOM", kConnected, &cmdGetCom, "the payment terminal's serial port"},
    {"TERMINAL_STATUS", kConnected, &cmdStatus,
     "the payment terminal's last status: code#text#extended text#the payment window's line"},
    {"TERMINAL_LAST", kConnected, &cmdLast, "the payment terminal's last transaction record, lines joined by |"},
    {"TERMINAL_FNCSTATUS", kConnected, &cmdFncStatus,
     "asks the payment terminal its status: status#description#sequence#prompt"},
    {"TERMINAL_FNCDATAINPUT", TZulCommandGuard::ConnectedTerminalEveryChannel, &cmdFncDataInput,
     "sends the payment terminal's prompt a sequence#text"},
    {"TERMINAL_FNCCONNECTTMS", kConnected, &cmdFncConnectTms,
     "has the payment terminal call its terminal management server"},
    {"TERMINAL_FNCBATCHREAD", kConnected, &cmdFncBatchRead, "has the payment terminal read its batch"},
};

} // namespace

std::span<const TZulCommandEntry> ZulTerminalCommands()
{
    return kCommands;
}
