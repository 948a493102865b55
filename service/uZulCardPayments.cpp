#include "service/uZulCardPayments.h"

#include "database/ZulDatabases.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "devices/terminal/ZulPaymentTerminal.h"
#include "service/uZulPrinterDevices.h"
#include "service/uZulServiceText.h"
#include "platform/ZulMainThread.h"
#include "platform/ZulEndingWait.h"

#include <QPushButton>
#include <QTimer>

#include <chrono>

TZulCardPayments::TZulCardPayments(TZulCardServices lServices) : fServices(std::move(lServices)) {}

TZulCardPayments::~TZulCardPayments()
{
    // The dialog calls back into this object: it goes first.
    if (TfTerminalForm *form = fForm) {
        form->Abandon();
        delete form;
    }
}

// ---- The dialog -----------------------------------------------------------------------------

bool TZulCardPayments::showTerminalForm(std::shared_ptr<TZulPaymentTerminal> lTerminal, double lPrice, bool lAutoRun,
                                        bool lAutoClose, const QString &lPrintConfirm, int32_t lTransactionType,
                                        int32_t lDocument)
{
    if (ZulOnMainThread())
        return open(std::move(lTerminal), lPrice, lAutoRun, lAutoClose, lPrintConfirm, lTransactionType, lDocument);
    ZulRunOnMainThread([&] {
        static_cast<void>(open(lTerminal, lPrice, lAutoRun, lAutoClose, lPrintConfirm, lTransactionType, lDocument));
    });
    return true;
}

bool TZulCardPayments::open(std::shared_ptr<TZulPaymentTerminal> lTerminal, double lPrice, bool lAutoRun,
                            bool lAutoClose, const QString &lPrintConfirm, int32_t lTransactionType, int32_t lDocument)
{
    const int32_t status = fLastTerminalFormStatus;
    if (status == -1 || status == -2 || fForm) {
        if (fForm) {
            fForm->raise();
            fForm->activateWindow();
        }
        return false;
    }
    fLastTerminalFormStatus = -1;
    fAmountNote.Set(QString());
    auto *form = new TfTerminalForm(*this, std::move(lTerminal), lDocument, fTimers);
    fForm = form;
    fFormNumber = ++fOpened;
    fFormKept = false;
    {
        const std::lock_guard lock(fOpenMutex);
        fFormOpen = true;
    }
    form->Prepare(lPrice, lAutoRun, lAutoClose, lPrintConfirm, lTransactionType);
    form->show();
    return true;
}

void TZulCardPayments::TerminalFormClosed()
{
    if (fFormKept && fForm) {
        const std::lock_guard lock(fOutcomesMutex);
        fOutcomes[fFormNumber] =
            TZulCardOutcome{true, fLastTerminalFormStatus, fForm->LastRequest(), fForm->TerminalBusy()};
    }
    fForm = nullptr;
    {
        const std::lock_guard lock(fOpenMutex);
        fFormOpen = false;
    }
    fFormClosed.notify_all();
}

bool TZulCardPayments::waitWhileOpen()
{
    const int64_t start = fWaitClock.nowMs();
    const auto outOfTime = [&] { return fWaitClock.nowMs() - start >= EndBoundMs; };
    if (ZulOnMainThread()) {
        // The dialog closes in one of the events served; the step's timer wakes the wait to
        // look at the bound when nothing else comes.
        QTimer step;
        step.start(WaitStepMs);
        static_cast<void>(ZulServeEventsUntil([&] { return !fFormOpen || outOfTime(); }, EndBoundMs));
        return !fFormOpen;
    }
    std::unique_lock lock(fOpenMutex);
    return ZulTryUntil(
        [&] { return fFormClosed.wait_for(lock, std::chrono::milliseconds(WaitStepMs), [this] { return !fFormOpen; }); },
        outOfTime);
}

int32_t TZulCardPayments::waitForTerminalEnd()
{
    if (!waitWhileOpen()) {
        LogPrinter(QStringLiteral("Terminal: brak końca płatności w wyznaczonym czasie - płatność przerwana"));
        ZulRunOnMainThread([this] {
            if (fForm)
                fForm->Abandon();
        });
    }
    return fLastTerminalFormStatus;
}

TZulCardPayments::TPress TZulCardPayments::PressButton(const QString &lButton)
{
    TPress result = TPress::NoDialog;
    ZulRunOnMainThread([&] {
        TfTerminalForm *form = fForm;
        if (!form)
            return;
        QPushButton *button = lButton == QLatin1String("OK")       ? form->btnOK
                              : lButton == QLatin1String("CANCEL") ? form->btnCancel
                                                                   : form->btnBack;
        if (!button->isEnabled()) {
            result = TPress::Disabled;
            return;
        }
        button->click();
        result = TPress::Pressed;
    });
    return result;
}

void TZulCardPayments::BeginCommandRequest(const TZulPaymentTerminal *lTerminal, int32_t lRequestType, double lAmount)
{
    const int32_t id = BeginCardRequest(lRequestType, lAmount, 0);
    const std::lock_guard lock(fOutcomesMutex);
    fCommandRequests[lTerminal] = id;
}

void TZulCardPayments::EndCommandRequest(const TZulPaymentTerminal *lTerminal, const TZulCardEnd &lEnd)
{
    int32_t id = 0;
    {
        const std::lock_guard lock(fOutcomesMutex);
        if (const auto found = fCommandRequests.find(lTerminal); found != fCommandRequests.end()) {
            id = found->second;
            fCommandRequests.erase(found);
        }
    }
    complete(id, lEnd);
}

void TZulCardPayments::FailCommandRequest(const TZulPaymentTerminal *lTerminal)
{
    int32_t id = 0;
    {
        const std::lock_guard lock(fOutcomesMutex);
        if (const auto found = fCommandRequests.find(lTerminal); found != fCommandRequests.end()) {
            id = found->second;
            fCommandRequests.erase(found);
        }
    }
    if (id > 0)
        SettleCardRequest(id, ZulCardState::Unknown);
}

TZulCardOutcome TZulCardPayments::PayDocument(std::shared_ptr<TZulPaymentTerminal> lTerminal, int32_t lDocument,
                                              double lAmount, const QString &lPrintConfirm)
{
    bool opened = false;
    int64_t number = 0;
    ZulRunOnMainThread([&] {
        opened = open(lTerminal, lAmount, true, true, lPrintConfirm, 0, lDocument);
        if (opened) {
            number = fFormNumber;
            fFormKept = true;
        }
    });
    if (!opened)
        return TZulCardOutcome{};
    static_cast<void>(waitForTerminalEnd());
    const std::lock_guard lock(fOutcomesMutex);
    const auto found = fOutcomes.find(number);
    if (found == fOutcomes.end())
        return TZulCardOutcome{true, -5, 0};
    const TZulCardOutcome outcome = found->second;
    fOutcomes.erase(found);
    return outcome;
}

QString TZulCardPayments::StatusText(int32_t lStatus)
{
    switch (lStatus) {
    case 0: return ZulTTL(QStringLiteral("Zaakceptowana"));
    case 1: return ZulTTL(QStringLiteral("Odrzucona"));
    case 2: return ZulTTL(QStringLiteral("Brak połączenia"));
    case 7: return ZulTTL(QStringLiteral("Przerwano"));
    default: return ZulTTL(QStringLiteral("Nieznana"));
    }
}

QString TZulCardPayments::LastTerminalFormStatusStr() const
{
    return StatusText(fLastTerminalFormStatus);
}

// ---- The transaction log --------------------------------------------------------------------

std::unique_ptr<TZulTransactionLog> TZulCardPayments::log()
{
    TQamDatabase *db = fServices.Database ? fServices.Database() : nullptr;
    return db ? std::make_unique<TZulTransactionLog>(*db, fServices.Owner) : nullptr;
}

int32_t TZulCardPayments::SaveTransactionLog(int32_t lTransactionType, int32_t lType, const QStringList &lTransaction,
                                             int32_t lastTerminalStatus)
{
    const auto transactions = log();
    if (!transactions)
        return 0;
    const int32_t id = transactions->Save(TZulCardEnd{lTransactionType, lType, lTransaction, lastTerminalStatus});
    fLastTerminalTransactionLogID = id;
    return id;
}

int32_t TZulCardPayments::BeginCardRequest(int32_t lRequestType, double lAmount, int32_t lDocument)
{
    const auto transactions = log();
    return transactions ? transactions->Begin(lRequestType, lAmount, lDocument) : 0;
}

void TZulCardPayments::CompleteCardRequest(int32_t lID, const TZulCardEnd &lEnd)
{
    complete(lID, lEnd);
    if (lEnd.TerminalStatus == 0)
        noteAmounts(lID);
}

// A dialog's accepted end that names another amount than its request asked for: both amounts
// in the main log and for TERMINAL_FORM_STATUS.
void TZulCardPayments::noteAmounts(int32_t lID)
{
    const auto transactions = log();
    if (!transactions || lID <= 0)
        return;
    const TZulCardAmounts amounts = transactions->Amounts(lID);
    if (!amounts.Differ())
        return;
    const QString note = ZulTTL(QStringLiteral("Zaakceptowana kwota %1 różni się od żądanej %2!"))
                             .arg(amounts.Approved, amounts.Asked);
    fAmountNote.Set(note);
    LogPrinter(QStringLiteral("Terminal: ") + note + QStringLiteral(" (transakcja %1)").arg(lID));
}

void TZulCardPayments::complete(int32_t lID, const TZulCardEnd &lEnd)
{
    if (lID <= 0) {
        static_cast<void>(SaveTransactionLog(lEnd.TransactionType, lEnd.Type, lEnd.Record, lEnd.TerminalStatus));
        return;
    }
    if (const auto transactions = log()) {
        transactions->Complete(lID, lEnd);
        fLastTerminalTransactionLogID = lID;
    }
}

void TZulCardPayments::SettleCardRequest(int32_t lID, int32_t lState)
{
    if (const auto transactions = log())
        transactions->Settle(lID, lState);
}

// ---- The service ----------------------------------------------------------------------------

std::shared_ptr<TZulFiscalPrinter> TZulCardPayments::Printer()
{
    return fServices.Printer ? fServices.Printer() : nullptr;
}

bool TZulCardPayments::InitPrinters()
{
    return fServices.InitPrinters && fServices.InitPrinters();
}

void TZulCardPayments::LogPrinter(const QString &S)
{
    if (fServices.Log)
        fServices.Log(S);
}

void TZulCardPayments::ShowMessageErrorThread(const QString &S)
{
    if (fServices.ErrorBox)
        fServices.ErrorBox(S);
}

bool TZulCardPayments::Confirm(const QString &lTitle, const QString &lText)
{
    return fServices.Confirm && fServices.Confirm(lTitle, lText);
}
