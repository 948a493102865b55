// The fiscal printer's cash operations and reports. The day and month reports wait until no
// document is open.
#include "service/commands/uZulPrinterAnswers.h"

#include "core/ZulDateTime.h"
#include "core/ZulUtils.h"
#include "service/commands/uZulCommandAmounts.h"

#include <optional>

namespace {

// Runs lOperation of the session's printer with the argument text as an amount at two places
// (ZulAmountTextOrRefusal) and answers it. A text that is no number, and an amount of zero or
// less (the direction is the command's), are refused with the reason and nothing goes to the
// printer.
template <typename TOperation>
bool runWithAmount(TZulCommandCall &lCall, TOperation lOperation)
{
    const std::optional<double> amount = ZulAmountTextOrRefusal(lCall, 2);
    if (!amount)
        return false;
    if (!(*amount > 0)) {
        lCall.ErrorText(QStringLiteral("Nieprawidłowa kwota \"%1\" w argumencie polecenia %2: musi być większa od zera")
                            .arg(lCall.Line.ArgumentText, lCall.Line.Name));
        return false;
    }
    ZulAnswerDone(lCall, lOperation(ZulSessionPrinter(lCall), *amount));
    return false;
}

bool cmdCashIn(TZulCommandCall &lCall)
{
    return runWithAmount(lCall, [](TZulFiscalPrinter &lPrinter, double lAmount) { return lPrinter.CashIn(lAmount); });
}

bool cmdCashOut(TZulCommandCall &lCall)
{
    return runWithAmount(lCall, [](TZulFiscalPrinter &lPrinter, double lAmount) { return lPrinter.CashOut(lAmount); });
}

bool cmdCashBack(TZulCommandCall &lCall)
{
    return runWithAmount(lCall,
                         [](TZulFiscalPrinter &lPrinter, double lAmount) { return lPrinter.CashBack(lAmount); });
}

bool cmdCash(TZulCommandCall &lCall)
{
    double amount = 0;
    const bool read = ZulSessionPrinter(lCall).Cash(amount);
    ZulAnswerData(lCall, read, TZulUtils::CorrectD2S(amount, 2));
    return false;
}

bool cmdReportCash(TZulCommandCall &lCall)
{
    ZulAnswerDone(lCall, ZulSessionPrinter(lCall).ReportCash());
    return false;
}

// True, with the refusal answered, while the printer has a document open.
bool refusedInTransaction(TZulCommandCall &lCall)
{
    if (!ZulSessionPrinter(lCall).InTransaction())
        return false;
    lCall.ErrorText(QStringLiteral("Transaction in progress..."));
    return true;
}

// The report of the day the argument names ("yyyy-mm-dd"); today without one, or when it
// names no day.
bool cmdReportDay(TZulCommandCall &lCall)
{
    if (refusedInTransaction(lCall))
        return false;
    TDateTime day = 0;
    if (!TryStrToDate(lCall.Line.ArgumentText, day))
        day = DateOf(QDateTimeToDateTime(lCall.Host.LocalNow()));
    ZulAnswerDone(lCall, ZulSessionPrinter(lCall).ReportDay(day));
    return false;
}

// Always the previous month's report: the argument is not read.
bool cmdReportMonthly(TZulCommandCall &lCall)
{
    if (refusedInTransaction(lCall))
        return false;
    const TDateTime monthBefore = QDateTimeToDateTime(lCall.Host.LocalNow().addMonths(-1));
    ZulAnswerDone(lCall, ZulSessionPrinter(lCall).ReportMonthly(monthBefore));
    return false;
}

constexpr TZulCommandGuard kConnected = TZulCommandGuard::ConnectedPrinter;

const TZulCommandEntry kCommands[] = {
    {"CASHIN", kConnected, &cmdCashIn, "puts the amount into the cash drawer"},
    {"CASHOUT", kConnected, &cmdCashOut, "takes the amount out of the cash drawer"},
    {"CASHBACK", kConnected, &cmdCashBack, "pays the amount out as cash back"},
    {"CASH", kConnected, &cmdCash, "the amount in the cash drawer"},
    {"CASHREPORT", kConnected, &cmdReportCash, "prints the cash report"},
    {"REPORTCASH", kConnected, &cmdReportCash, "prints the cash report"},
    {"REPORTDAY", kConnected, &cmdReportDay, "prints the daily report of the date given, or of today"},
    {"REPORTMONTHLY", kConnected, &cmdReportMonthly, "prints the previous month's report"},
};

} // namespace

std::span<const TZulCommandEntry> ZulPrinterCashCommands()
{
    return kCommands;
}
