// The commands that move money on the payment terminal or steer the card-payment dialog:
// the dialog's opening, its status and its buttons, and the terminal's own payment requests
// and end. Every payment request is in the card transaction log before it goes out.
#include "service/commands/uZulCommandCall.h"

#include "core/ZulError.h"
#include "devices/terminal/ZulPaymentTerminal.h"
#include "core/ZulTranslate.h"
#include "core/ZulUtils.h"
#include "service/commands/uZulCommandAmounts.h"
#include "service/uZulCardPayments.h"

namespace {

const QString kPaymentRunning = QStringLiteral("Trwa przetwarzanie płatności!");

// The call's arguments padded with empty ones to lCount.
QStringList arguments(const TZulCommandCall &lCall, int lCount)
{
    QStringList args = lCall.Line.Arguments;
    while (args.size() < lCount)
        args.append(QString());
    return args;
}

bool failed(TZulCommandCall &lCall, const TZulPaymentTerminal &lTerminal)
{
    lCall.ErrorText(lTerminal.LastErrorStr());
    return false;
}

bool cmdTerminalForm(TZulCommandCall &lCall)
{
    TZulCardPayments *payments = lCall.Host.CardPayments();
    if (!payments || payments->FormOpen() || payments->LastTerminalFormStatus() == -1) {
        lCall.ErrorText(ZulTTL(QStringLiteral("Okno terminala jest już otwarte!")));
        return false;
    }
    if (payments->LastTerminalFormStatus() == -2 || lCall.Session.Terminal()->PaymentRunning()) {
        lCall.ErrorText(ZulTTL(kPaymentRunning));
        return false;
    }
    const QStringList args = arguments(lCall, 5);
    const QString close = args[1].trimmed().toUpper();
    double amount = 0;
    try {
        amount = ZulAmountArgument(lCall.Line, 0, 2);
    } catch (const std::exception &e) {
        lCall.ErrorText(ZulErrorText(e));
        return false;
    }
    const bool autoClose = close == QLatin1String("YES") || close == QLatin1String("TAK") ||
                           close == QLatin1String("OK") || close == QLatin1String("1");
    if (payments->showTerminalForm(lCall.Session.Terminal(), amount, amount > 0, autoClose, args[2],
                                   TZulUtils::S2I(args[3], 0)))
        lCall.Ok();
    else
        lCall.ErrorText(ZulTTL(QStringLiteral("Nie udało się zainicjować formularza płatności!")));
    return false;
}

// With the wait flag the command lets other commands run while it waits, so that a
// TERMINAL_BUTTON of another connection still reaches the dialog. An accepted payment whose
// terminal named another amount than asked is answered with both amounts after the status.
bool cmdTerminalFormStatus(TZulCommandCall &lCall)
{
    TZulCardPayments *payments = lCall.Host.CardPayments();
    if (!payments) {
        lCall.Ok(QStringLiteral("-6"));
        return false;
    }
    const QString flag = lCall.Line.ArgumentText.trimmed().toUpper();
    if (flag == QLatin1String("1") || flag == QLatin1String("YES") || flag == QLatin1String("TAK")) {
        lCall.ReleaseTurn();
        static_cast<void>(payments->waitWhileOpen());
    }
    const int32_t status = payments->LastTerminalFormStatus();
    if (status == -1 || payments->FormOpen())
        lCall.Error(-1, QStringLiteral("Okno terminala jest otwarte!"));
    else if (status == -2)
        lCall.Error(-2, kPaymentRunning);
    else if (const QString note = payments->AmountNote(); !note.isEmpty())
        lCall.Ok(QString::number(status) + QLatin1Char('#') + note);
    else
        lCall.Ok(QString::number(status));
    return false;
}

// The dialog's button when it is open, else the terminal's; the answer says whether anything
// was pressed.
bool cmdTerminalButton(TZulCommandCall &lCall)
{
    const QString button = lCall.Line.ArgumentText.trimmed().toUpper();
    if (button != QLatin1String("OK") && button != QLatin1String("CANCEL") && button != QLatin1String("BACK")) {
        lCall.ParameterError();
        return false;
    }
    TZulCardPayments *payments = lCall.Host.CardPayments();
    const TZulCardPayments::TPress pressed =
        payments ? payments->PressButton(button) : TZulCardPayments::TPress::NoDialog;
    if (pressed == TZulCardPayments::TPress::Pressed) {
        lCall.Ok();
    } else if (pressed == TZulCardPayments::TPress::Disabled) {
        lCall.ErrorText(ZulTTL(QStringLiteral("Przycisk jest teraz niedostępny!")));
    } else {
        TZulPaymentTerminal &terminal = *lCall.Session.Terminal();
        if (!terminal.sendButton(button))
            return failed(lCall, terminal);
        lCall.Ok();
    }
    return false;
}

// A payment request of type lType (0 sale, 1 reversal, 3 refund): an amount above zero (a text
// that is no number is refused with its reason), no other payment running, its row stored,
// then the request.
bool beginPayment(TZulCommandCall &lCall, int32_t lType)
{
    TZulPaymentTerminal &terminal = *lCall.Session.Terminal();
    const std::optional<double> read = ZulAmountTextOrRefusal(lCall, 2);
    if (!read)
        return false;
    const double amount = *read;
    if (!(amount > 0)) {
        lCall.ParameterError();
        return false;
    }
    TZulCardPayments *payments = lCall.Host.CardPayments();
    if ((payments && payments->DialogPaymentRunning()) || terminal.PaymentRunning()) {
        lCall.ErrorText(ZulTTL(kPaymentRunning));
        return false;
    }
    try {
        if (payments)
            payments->BeginCommandRequest(&terminal, lType, amount);
    } catch (const std::exception &e) {
        lCall.ErrorText(ZulErrorText(e));
        return false;
    }
    const bool begun = lType == 1   ? terminal.fncReverseBegin(amount)
                       : lType == 3 ? terminal.fncRefundBegin(amount)
                                    : terminal.fncBegin(amount);
    if (!begun) {
        if (payments)
            payments->FailCommandRequest(&terminal);
        return failed(lCall, terminal);
    }
    lCall.Ok();
    return false;
}

bool cmdFncBegin(TZulCommandCall &lCall)
{
    return beginPayment(lCall, 0);
}

bool cmdFncReversedBegin(TZulCommandCall &lCall)
{
    return beginPayment(lCall, 1);
}

bool cmdFncRefundBegin(TZulCommandCall &lCall)
{
    return beginPayment(lCall, 3);
}

// The end read; its record stored before the answer goes.
bool cmdFncEnd(TZulCommandCall &lCall)
{
    TZulPaymentTerminal &terminal = *lCall.Session.Terminal();
    int32_t type = 0;
    int32_t status = 0;
    QString desc;
    QStringList record;
    if (!terminal.fncEnd(type, status, desc, &record))
        return failed(lCall, terminal);
    if (TZulCardPayments *payments = lCall.Host.CardPayments()) {
        try {
            payments->EndCommandRequest(&terminal, TZulCardEnd{type, 0, record, status});
        } catch (const std::exception &e) {
            lCall.ErrorText(ZulErrorText(e));
            return false;
        }
    }
    QString text;
    for (const QString &line : record)
        text += line + QStringLiteral("\r\n");
    lCall.Ok(QString::number(status) + QLatin1Char('#') + desc + QLatin1Char('#') +
             TZulPaymentTerminal::EncodeString(text));
    return false;
}

constexpr TZulCommandGuard kConnected = TZulCommandGuard::ConnectedTerminal;

const TZulCommandEntry kCommands[] = {
    {"TERMINAL_FORM", kConnected, &cmdTerminalForm, "opens the card-payment dialog"},
    {"TERMINAL_FORM_STATUS", kConnected, &cmdTerminalFormStatus,
     "the card-payment dialog's last status, after waiting for it to close with the flag"},
    {"TERMINAL_BUTTON", kConnected, &cmdTerminalButton, "presses OK, CANCEL or BACK of the dialog or the terminal"},
    {"TERMINAL_FNCBEGIN", kConnected, &cmdFncBegin, "starts a sale of the amount on the terminal"},
    {"TERMINAL_FNCREFUNDBEGIN", kConnected, &cmdFncRefundBegin, "starts a refund of the amount"},
    {"TERMINAL_FNCREVERSEDBEGIN", kConnected, &cmdFncReversedBegin, "starts a reversal of the last transaction"},
    {"TERMINAL_FNCEND", kConnected, &cmdFncEnd, "reads the end of the transaction and stores it"},
};

} // namespace

std::span<const TZulCommandEntry> ZulCardCommands()
{
    return kCommands;
}
