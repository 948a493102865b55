// TZulCardPayments, the service's bridge to the card-payment dialog: opens it from any thread
// on the terminal it is given, waits for it with a bound, keeps the last dialog's status and
// writes the transaction log (zul_trans) for it and for transactions met at a connect.
#pragma once

#include "core/ZulLocked.h"
#include "devices/ZulDriverClock.h"
#include "service/mTerminalForm.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class TQamDatabase;

// What the card payments use of the application object.
struct TZulCardServices
{
    std::function<std::shared_ptr<TZulFiscalPrinter>()> Printer;  // the current fiscal printer
    std::function<bool()> InitPrinters;
    std::function<void(const QString &)> Log;                     // the main log
    std::function<TQamDatabase *()> Database;                     // null without one
    QString Owner;                                                // this run's tag
    std::function<void(const QString &)> ErrorBox;
    std::function<bool(const QString &, const QString &)> Confirm;
};

// How a document's card payment went.
struct TZulCardOutcome
{
    bool Opened = false;      // false: a dialog was open already, nothing was asked
    int32_t Status = -6;      // the dialog's last status (0 accepted)
    int32_t Transaction = 0;  // the zul_trans row of this payment's request; 0 when none was made
    bool Busy = false;        // the terminal ran another transaction: nothing was asked
};

class TZulCardPayments : public IZulTerminalFormHost
{
public:
    // How long waitForTerminalEnd waits before it gives the payment up.
    static constexpr int64_t EndBoundMs = 10 * 60 * 1000;
    static constexpr int32_t WaitStepMs = 100;

    explicit TZulCardPayments(TZulCardServices lServices);
    ~TZulCardPayments() override;

    // Opens the dialog on lTerminal for the zul_receipts row lDocument (0 none). False when a
    // dialog is open or a payment runs (that dialog comes to the front). Called off the main
    // thread it opens it there and answers true whatever happened.
    bool showTerminalForm(std::shared_ptr<TZulPaymentTerminal> lTerminal, double lPrice, bool lAutoRun,
                          bool lAutoClose, const QString &lPrintConfirm, int32_t lTransactionType,
                          int32_t lDocument = 0);
    // Waits while a dialog is open, at most EndBoundMs on the wait clock and no longer than
    // until the program's end is asked for; true when no dialog is open then. On the main
    // thread it serves events as they come meanwhile (the dialog's among them); elsewhere it
    // waits for the dialog's close. Either looks at the bound every WaitStepMs and never
    // sleeps on the wait clock.
    bool waitWhileOpen();
    // waitWhileOpen; a wait that ran out gives the payment up (TfTerminalForm::Abandon).
    // Answers LastTerminalFormStatus.
    int32_t waitForTerminalEnd();
    // The card payment of document lDocument: the dialog opened with the automatic start and
    // close, waited for, and its own outcome, whatever other dialogs open afterwards.
    TZulCardOutcome PayDocument(std::shared_ptr<TZulPaymentTerminal> lTerminal, int32_t lDocument, double lAmount,
                                const QString &lPrintConfirm);

    // -6 before any dialog, -1 open, -2 paying, -5 closed without a result, else the end
    // result. Any thread.
    int32_t LastTerminalFormStatus() const override { return fLastTerminalFormStatus; }
    // "Zaakceptowana", "Odrzucona", "Brak połączenia", "Przerwano" for 0, 1, 2, 7; "Nieznana"
    // for any other; translated.
    QString LastTerminalFormStatusStr() const;
    static QString StatusText(int32_t lStatus);
    int32_t LastTerminalTransactionLogID() const { return fLastTerminalTransactionLogID; }
    // Inserts an ended transaction's row; answers its id (-1 when the insert failed, 0
    // without a database).
    int32_t SaveTransactionLog(int32_t lTransactionType, int32_t lType, const QStringList &lTransaction,
                               int32_t lastTerminalStatus);
    // A dialog's payment runs (the dialog open and its status -2). Any thread.
    bool DialogPaymentRunning() const { return fFormOpen && fLastTerminalFormStatus == -2; }

    // When the last dialog's accepted end named another amount than it asked for, a text with
    // both amounts; empty otherwise. Any thread.
    QString AmountNote() const { return fAmountNote.Get(); }

    // The operator's button "OK", "CANCEL" or "BACK" of the open dialog, pressed on the main
    // thread. Any thread.
    enum class TPress
    {
        NoDialog,
        Disabled,  // the button is off now: nothing happened
        Pressed,
    };
    TPress PressButton(const QString &lButton);

    // A request a command sends lTerminal itself: its row (document 0) on the disk first;
    // raises when it cannot be written. Remembered until EndCommandRequest or
    // FailCommandRequest. Any thread.
    void BeginCommandRequest(const TZulPaymentTerminal *lTerminal, int32_t lRequestType, double lAmount);
    // The end read by a command: the remembered request's row completed (a new row without one).
    void EndCommandRequest(const TZulPaymentTerminal *lTerminal, const TZulCardEnd &lEnd);
    // The request's answer was lost: the terminal may have charged, its row is left for a person.
    void FailCommandRequest(const TZulPaymentTerminal *lTerminal);

    // Whether a dialog is open. Any thread.
    bool FormOpen() const { return fFormOpen; }
    // The open dialog; null when none. Main thread.
    TfTerminalForm *TerminalForm() const { return fForm; }

    // For tests: the dialog's timers and the wait's clock.
    void setTimers(TZulFormTimerFactory lTimers) { fTimers = std::move(lTimers); }
    void setWaitClock(ZulDriverClock lClock) { fWaitClock = std::move(lClock); }

    // ---- IZulTerminalFormHost -----------------------------------------------------------------
    std::shared_ptr<TZulFiscalPrinter> Printer() override;
    bool InitPrinters() override;
    void LogPrinter(const QString &S) override;
    void ShowMessageErrorThread(const QString &S) override;
    bool Confirm(const QString &lTitle, const QString &lText) override;
    int32_t BeginCardRequest(int32_t lRequestType, double lAmount, int32_t lDocument) override;
    void CompleteCardRequest(int32_t lID, const TZulCardEnd &lEnd) override;
    void SettleCardRequest(int32_t lID, int32_t lState) override;
    void setLastTerminalFormStatus(int32_t lStatus) override { fLastTerminalFormStatus = lStatus; }
    void TerminalFormClosed() override;

private:
    bool open(std::shared_ptr<TZulPaymentTerminal> lTerminal, double lPrice, bool lAutoRun, bool lAutoClose,
              const QString &lPrintConfirm, int32_t lTransactionType, int32_t lDocument);
    std::unique_ptr<TZulTransactionLog> log();
    void complete(int32_t lID, const TZulCardEnd &lEnd);
    void noteAmounts(int32_t lID);

    TZulCardServices fServices;
    TZulFormTimerFactory fTimers = ZulEventLoopTimers();
    ZulDriverClock fWaitClock = ZulDriverClock::system();
    QPointer<TfTerminalForm> fForm;  // main thread
    std::atomic<bool> fFormOpen{false};  // set and cleared under fOpenMutex
    std::mutex fOpenMutex;
    std::condition_variable fFormClosed;
    std::atomic<int32_t> fLastTerminalFormStatus{-6};
    std::atomic<int32_t> fLastTerminalTransactionLogID{0};
    TZulLocked<QString> fAmountNote;
    // Each dialog's number, and the outcome of those a document waits for, by number.
    int64_t fOpened = 0;  // main thread
    mutable std::mutex fOutcomesMutex;
    std::map<int64_t, TZulCardOutcome> fOutcomes;
    std::map<const TZulPaymentTerminal *, int32_t> fCommandRequests;  // under fOutcomesMutex
    int64_t fFormNumber = 0;  // main thread: the open dialog's
    bool fFormKept = false;   // main thread: its outcome is waited for
};
