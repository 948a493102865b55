// The fiscal printer's commands that set and read its settings and state and run its small
// operations: drawer, beeper, paper, cashier, status.
#include "service/commands/uZulPrinterAnswers.h"

#include "core/ZulDateTime.h"
#include "core/ZulUtils.h"

namespace {

bool cmdMaxLenProductName(TZulCommandCall &lCall)
{
    TZulFiscalPrinter &printer = ZulSessionPrinter(lCall);
    if (!lCall.Line.ArgumentText.isEmpty())
        printer.setMaxLenProductName(TZulUtils::S2I(lCall.Line.ArgumentText, printer.MaxLenProductName()));
    lCall.Ok(QString::number(printer.MaxLenProductName()));
    return false;
}

bool cmdCharSet(TZulCommandCall &lCall)
{
    TZulFiscalPrinter &printer = ZulSessionPrinter(lCall);
    if (!lCall.Line.ArgumentText.isEmpty())
        printer.setCharSet(lCall.Line.ArgumentText);
    lCall.Ok(printer.CharSet());
    return false;
}

// The day's number with the argument "1", else the overall one.
bool cmdGetLastDocId(TZulCommandCall &lCall)
{
    int32_t number = 0;
    const bool read = ZulSessionPrinter(lCall).LastDocNumber(number, lCall.Line.ArgumentText == QLatin1String("1"));
    ZulAnswerData(lCall, read, QString::number(number));
    return false;
}

bool cmdGetLastDoc(TZulCommandCall &lCall)
{
    QString identifier;
    const bool read = ZulSessionPrinter(lCall).LastDocIdn(identifier);
    ZulAnswerData(lCall, read, identifier);
    return false;
}

bool cmdGetDateTime(TZulCommandCall &lCall)
{
    TDateTime clock = 0;
    const bool read = ZulSessionPrinter(lCall).GetDateTime(clock);
    ZulAnswerData(lCall, read, DateTimeToStr(clock));
    return false;
}

bool cmdGetVersion(TZulCommandCall &lCall)
{
    QString name;
    const bool read = ZulSessionPrinter(lCall).GetVersionName(name);
    ZulAnswerData(lCall, read, name);
    return false;
}

// A setting that fails when empty.
void answerSetting(TZulCommandCall &lCall, const QString &lValue)
{
    ZulAnswerData(lCall, !lValue.isEmpty(), lValue);
}

bool cmdGetProtocol(TZulCommandCall &lCall)
{
    answerSetting(lCall, ZulSessionPrinter(lCall).Protocol());
    return false;
}

bool cmdGetCom(TZulCommandCall &lCall)
{
    answerSetting(lCall, ZulSessionPrinter(lCall).COM());
    return false;
}

bool cmdGetVatRates(TZulCommandCall &lCall)
{
    QString rates;
    const bool read = ZulSessionPrinter(lCall).GetVATRates(rates);
    ZulAnswerData(lCall, read, rates);
    return false;
}

bool cmdInTransaction(TZulCommandCall &lCall)
{
    lCall.Ok(ZulFlagText(ZulSessionPrinter(lCall).InTransaction()));
    return false;
}

// The lock is the session's, as a document's is: its own RECEIPT goes on under it, and only
// the session that took it lets it go, never one another session or the pool holds.
bool cmdTransactionLock(TZulCommandCall &lCall)
{
    TZulCommandDocument &document = lCall.Session.Document();
    const std::shared_ptr<TZulFiscalPrinter> &printer = lCall.Session.Printer();
    lCall.Ok(ZulFlagText(!document.HoldsLock(printer) && document.TakeLock(printer)));
    return false;
}

bool cmdTransactionUnlock(TZulCommandCall &lCall)
{
    TZulCommandDocument &document = lCall.Session.Document();
    const bool held = document.HoldsLock(lCall.Session.Printer());
    document.ReleaseLock();
    lCall.Ok(ZulFlagText(held));
    return false;
}

// A sale's card slip with nothing on it.
bool cmdCardTransactionPrint(TZulCommandCall &lCall)
{
    ZulAnswerDone(lCall, ZulSessionPrinter(lCall).CardTransactionPrint(1, 0, TCardTransactionTexts{}));
    return false;
}

bool cmdSupport(TZulCommandCall &lCall)
{
    lCall.Ok(ZulFlagText(ZulSessionPrinter(lCall).CheckOptions(lCall.Line.ArgumentText)));
    return false;
}

bool cmdDrawer(TZulCommandCall &lCall)
{
    ZulAnswerData(lCall, ZulSessionPrinter(lCall).OpenDrawer(), QString());
    return false;
}

bool cmdBeep(TZulCommandCall &lCall)
{
    ZulAnswerData(lCall, ZulSessionPrinter(lCall).Beep(), QString());
    return false;
}

bool cmdPaperFeed(TZulCommandCall &lCall)
{
    ZulAnswerData(lCall, ZulSessionPrinter(lCall).PaperFeed(), QString());
    return false;
}

// The cashier's user name and name, each empty when missing.
bool cmdLogin(TZulCommandCall &lCall)
{
    const QStringList &arguments = lCall.Line.Arguments;
    ZulAnswerDone(lCall, ZulSessionPrinter(lCall).Login(arguments.value(0), arguments.value(1)));
    return false;
}

bool cmdLogout(TZulCommandCall &lCall)
{
    ZulAnswerDone(lCall, ZulSessionPrinter(lCall).Logout());
    return false;
}

bool cmdLogoutExt(TZulCommandCall &lCall)
{
    const QStringList &arguments = lCall.Line.Arguments;
    ZulAnswerDone(lCall, ZulSessionPrinter(lCall).LogoutExt(arguments.value(0), arguments.value(1)));
    return false;
}

// A device code above 0 fails with its text.
bool cmdStatus(TZulCommandCall &lCall)
{
    int32_t code = 0;
    const bool read = ZulSessionPrinter(lCall).DeviceStatusCode(code, true);
    ZulAnswerData(lCall, read, QString::number(code));
    return false;
}

// A failing test answers the printer's error, and then "+OK" like a passing one.
bool cmdTestPrinter(TZulCommandCall &lCall)
{
    int32_t code = 0;
    if (!ZulSessionPrinter(lCall).DeviceStatusCode(code, true))
        lCall.ErrorText(ZulSessionPrinter(lCall).LastErrorStr());
    lCall.Ok();
    return false;
}

constexpr TZulCommandGuard kConnected = TZulCommandGuard::ConnectedPrinter;

const TZulCommandEntry kCommands[] = {
    {"MAXLENPRODUCTNAME", kConnected, &cmdMaxLenProductName, "sets and answers the longest product name"},
    {"CHARSET", kConnected, &cmdCharSet, "sets and answers the fiscal printer's code page"},
    {"GETLASTDOCID", kConnected, &cmdGetLastDocId, "the last document's number; of the day with 1"},
    {"GETLASTDOC", kConnected, &cmdGetLastDoc, "the last document's identifier"},
    {"GETDATETIME", kConnected, &cmdGetDateTime, "the fiscal printer's clock"},
    {"GETVERSION", kConnected, &cmdGetVersion, "the fiscal printer's model and version"},
    {"GETPROTOCOL", kConnected, &cmdGetProtocol, "the fiscal printer's protocol"},
    {"GETCOM", kConnected, &cmdGetCom, "the fiscal printer's port"},
    {"GETVATRATES", kConnected, &cmdGetVatRates, "the fiscal printer's VAT rates, each followed by #"},
    {"INTRANSACTION", kConnected, &cmdInTransaction, "1 when the fiscal printer has a document open, else 0"},
    {"TRANSACTIONLOCK", kConnected, &cmdTransactionLock, "1 when it took the fiscal printer's document lock"},
    {"TRANSACTIONUNLOCK", kConnected, &cmdTransactionUnlock, "releases the fiscal printer's document lock"},
    {"CARDTRANSACTIONPRINT", kConnected, &cmdCardTransactionPrint, "prints an empty card slip"},
    {"SUPPORT", kConnected, &cmdSupport, "1 when the fiscal printer offers the option named, else 0", false, true},
    {"DRAWER", kConnected, &cmdDrawer, "opens the cash drawer"},
    {"BEEP", kConnected, &cmdBeep, "sounds the fiscal printer's beeper"},
    {"PAPERFEED", kConnected, &cmdPaperFeed, "feeds the paper"},
    {"LOGIN", kConnected, &cmdLogin, "logs the cashier user#name in"},
    {"LOGOUT", kConnected, &cmdLogout, "logs the cashier out"},
    {"LOGOUTEXT", kConnected, &cmdLogoutExt, "logs the cashier user#name out"},
    {"STATUS", kConnected, &cmdStatus, "the fiscal printer's status code"},
    {"TESTPRINTER", kConnected, &cmdTestPrinter, "asks the fiscal printer's status, answering its error"},
};

} // namespace

std::span<const TZulCommandEntry> ZulPrinterStateCommands()
{
    return kCommands;
}
