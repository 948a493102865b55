// The fiscal printer's commands that choose and connect the session's printer, and the raw
// frame sent to it as it stands.
#include "service/commands/uZulPrinterAnswers.h"

#include "service/commands/uZulCommandEscapes.h"

#include "core/ZulCodePages.h"
#include "core/ZulTranslate.h"
#include "core/ZulUtils.h"

namespace {

bool cmdProtocols(TZulCommandCall &lCall)
{
    QString names = ZulSessionPrinter(lCall).getSupportedProtocols().trimmed();
    lCall.Ok(names.replace(QStringLiteral("\r\n"), QStringLiteral("|")));
    return false;
}

bool cmdComList(TZulCommandCall &lCall)
{
    lCall.Ok(TZulFiscalPrinter::getComList());
    return false;
}

bool cmdConnected(TZulCommandCall &lCall)
{
    lCall.Ok(ZulFlagText(ZulSessionPrinter(lCall).Connected()));
    return false;
}

bool cmdDisconnect(TZulCommandCall &lCall)
{
    static_cast<void>(ZulSessionPrinter(lCall).Disconnect());
    lCall.Session.Journal().Clear();
    lCall.Session.Document().ReleaseLock();
    lCall.Ok();
    return false;
}

// A printer that does not connect stops the script.
bool cmdConnect(TZulCommandCall &lCall)
{
    const bool connected = ZulConnectPrinter(lCall);
    ZulAnswerDone(lCall, connected);
    return !connected;
}

bool cmdReconnectPrinter(TZulCommandCall &lCall)
{
    static_cast<void>(ZulSessionPrinter(lCall).Disconnect());
    static_cast<void>(ZulConnectPrinter(lCall));
    lCall.Ok(QString());
    return false;
}

// A printer's entry: list name, port, protocol, address and TCP port.
QString printerEntry(const QString &lName, TZulFiscalPrinter &lPrinter)
{
    return lName + QLatin1Char('|') + lPrinter.COM() + QLatin1Char('|') + lPrinter.Protocol() + QLatin1Char('|') +
           lPrinter.IP() + QLatin1Char(':') + QString::number(lPrinter.Port());
}

bool cmdPrinters(TZulCommandCall &lCall)
{
    const TZulFiscalPrinterEntries printers = lCall.Host.FiscalPrinters();
    QString entries;
    for (const auto &[name, printer] : printers)
        entries += printerEntry(name, *printer) + QLatin1Char('#');
    lCall.Ok(QString::number(printers.size()) + QLatin1Char('#') + entries.trimmed());
    return false;
}

// The session's printer under its list name; a printer no longer listed has an empty name.
bool cmdPrinter(TZulCommandCall &lCall)
{
    const std::shared_ptr<TZulFiscalPrinter> current = lCall.Session.Printer();
    QString name;
    for (const auto &[listName, printer] : lCall.Host.FiscalPrinters()) {
        if (printer == current) {
            name = listName;
            break;
        }
    }
    lCall.Ok(printerEntry(name, *current).trimmed());
    return false;
}

// The first listed printer whose name is lWanted (any letter case) or whose 1-based place
// in the list is lWanted's number; null when none is.
std::shared_ptr<TZulFiscalPrinter> listedPrinter(const TZulCommandCall &lCall, const QString &lWanted)
{
    const int32_t place = TZulUtils::S2I(lWanted, 0);
    const TZulFiscalPrinterEntries printers = lCall.Host.FiscalPrinters();
    for (size_t i = 0; i < printers.size(); ++i) {
        if (printers[i].first.compare(lWanted, Qt::CaseInsensitive) == 0 || static_cast<int32_t>(i) + 1 == place)
            return printers[i].second;
    }
    return nullptr;
}

// One argument chooses the session's printer from the list; two give the session's printer
// another port and protocol. Either way the printer connects afresh and the open document's
// journal is dropped. Only this session's choice changes.
bool cmdSetPrinter(TZulCommandCall &lCall)
{
    const QStringList &arguments = lCall.Line.Arguments;
    if (arguments.isEmpty()) {
        lCall.ParameterError();
        return false;
    }
    if (arguments.size() >= 2) {
        ZulSessionPrinter(lCall).setLastCom(arguments[0]);
        ZulSessionPrinter(lCall).setLastProtocol(arguments[1]);
    } else {
        std::shared_ptr<TZulFiscalPrinter> chosen = listedPrinter(lCall, arguments[0]);
        if (!chosen) {
            lCall.ErrorText(ZulTTL(QStringLiteral("Nie odnaleziono drukarki o tej nazwie!")));
            return false;
        }
        lCall.Session.setPrinter(std::move(chosen));
    }
    TZulFiscalPrinter &printer = ZulSessionPrinter(lCall);
    static_cast<void>(printer.Disconnect());
    lCall.Session.Journal().Clear();
    lCall.Session.Document().ReleaseLock();
    ZulAnswerDone(lCall, ZulConnectPrinter(lCall));
    return false;
}

constexpr TZulCommandGuard kPrinter = TZulCommandGuard::Printer;
constexpr TZulCommandGuard kPermission = TZulCommandGuard::Permission;
constexpr TZulCommandGuard kChosen = TZulCommandGuard::PermissionAndPrinter;

const TZulCommandEntry kCommands[] = {
    {"PROTOCOLS", kPrinter, &cmdProtocols, "the fiscal printer protocols this program speaks, joined by |", true},
    {"COMLIST", kPermission, &cmdComList, "the serial ports, joined by |"},
    {"COMPORT", kPermission, &cmdComList, "the serial ports, joined by |"},
    {"CONNECTED", kChosen, &cmdConnected, "1 when the fiscal printer is connected, else 0"},
    {"DISCONNECT", kChosen, &cmdDisconnect, "disconnects the fiscal printer and drops the open document"},
    {"CONNECT", kChosen, &cmdConnect, "connects the fiscal printer"},
    {"RECONNECTPRINTER", kChosen, &cmdReconnectPrinter, "disconnects the fiscal printer and connects it again"},
    {"PRINTERS", kPermission, &cmdPrinters, "the number of fiscal printers and each one's name|port|protocol|ip:port#"},
    {"SETPRINTER", kChosen, &cmdSetPrinter,
     "chooses the fiscal printer by name or number, or gives it a port#protocol, and connects it"},
    {"PRINTER", kChosen, &cmdPrinter, "the fiscal printer's name|port|protocol|ip:port"},
};

} // namespace

std::span<const TZulCommandEntry> ZulPrinterCommands()
{
    return kCommands;
}

bool ZulIsRawFrameLine(const TZulCommandLine &lLine)
{
    return lLine.Name.startsWith(QLatin1Char('<'));
}

// The text after the "<", in the printer's single-byte code page, with its escapes decoded;
// "#" is part of the frame.
bool ZulRunRawFrame(TZulCommandCall &lCall)
{
    const QByteArray frame = ZulDecodeSquareEscapes(
        TZulCodePages::Encode(QStringView(lCall.Line.FullLine).sliced(1), TZulCodePage::Windows1250));
    QString reply;
    const bool sent = ZulSessionPrinter(lCall).sendCMD(frame, true, reply);
    ZulAnswerData(lCall, sent, reply);
    return false;
}
