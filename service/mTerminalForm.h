// TfTerminalForm, the card-payment dialog: takes an amount, starts a sale, a reversal of the
// last transaction or a refund on its payment terminal, follows the terminal's states once a
// second, answers its prompts with the operator's buttons or by itself, prints the card slips
// on the current fiscal printer and records the transaction. The request's row is on the disk
// before the request goes out; a payment whose end was not read is left for a person.
#pragma once

#include "service/queue/uZulTransactionLog.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class TZulFiscalPrinter;
class TZulPaymentTerminal;

// A timer of the dialog. The dialog's ticks run through it, so tests drive them by hand.
class IZulFormTimer
{
public:
    virtual ~IZulFormTimer() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Makes a timer that calls lTick every lIntervalMs while it runs.
using TZulFormTimerFactory =
    std::function<std::unique_ptr<IZulFormTimer>(int32_t lIntervalMs, std::function<void()> lTick)>;
// Timers of the main thread's event loop.
TZulFormTimerFactory ZulEventLoopTimers();

// What the dialog needs of the service.
class IZulTerminalFormHost
{
public:
    virtual ~IZulTerminalFormHost() = default;
    // The current fiscal printer; null without one.
    virtual std::shared_ptr<TZulFiscalPrinter> Printer() = 0;
    virtual bool InitPrinters() = 0;
    virtual void LogPrinter(const QString &S) = 0;
    // Queues an error box.
    virtual void ShowMessageErrorThread(const QString &S) = 0;
    // A question with the buttons yes and no; true for yes.
    virtual bool Confirm(const QString &lTitle, const QString &lText) = 0;
    // The transaction log (see TZulTransactionLog); Begin raises when the row cannot be
    // written, 0 without a database. Complete and Save make the row the last one written.
    virtual int32_t BeginCardRequest(int32_t lRequestType, double lAmount, int32_t lDocument) = 0;
    virtual void CompleteCardRequest(int32_t lID, const TZulCardEnd &lEnd) = 0;
    virtual void SettleCardRequest(int32_t lID, int32_t lState) = 0;
    virtual int32_t LastTerminalFormStatus() const = 0;
    virtual void setLastTerminalFormStatus(int32_t lStatus) = 0;
    // The dialog is closing; it frees itself afterwards.
    virtual void TerminalFormClosed() = 0;
};

class TfTerminalForm : public QWidget
{
public:
    static constexpr int32_t TimerMs = 1000;
    static constexpr int32_t CopyPrint = 11;  // TimerPayment's tag: print the copy
    static constexpr int32_t CopySkip = 10;   // skip it

    // A dialog on lTerminal (may be null: then it closes at its start) serving the
    // zul_receipts row lDocument (0: none). Frees itself when closed.
    TfTerminalForm(IZulTerminalFormHost &lHost, std::shared_ptr<TZulPaymentTerminal> lTerminal, int32_t lDocument,
                   const TZulFormTimerFactory &lTimers);
    ~TfTerminalForm() override;

    // The settings of showTerminalForm: the amount, the automatic start and close, the copy
    // answer ("true", "false" or "auto" from the caller's text) and what an automatic start runs.
    void Prepare(double lPrice, bool lAutoRun, bool lAutoClose, const QString &lPrintConfirm, int32_t lTransactionType);
    // The copy answer of a caller's text: "yes", "tak", "1", "true" give "true"; "no", "nie",
    // "0", "false" give "false"; anything else "auto".
    static QString PrintConfirmOf(const QString &lText);

    // ---- The two timers' ticks and the actions of the buttons ------------------------------
    void StartTick();
    void PaymentTick();
    void AcceptAction();
    void CancelLastAction();
    void RefundAction();
    void OkAction();
    void CancelAction();
    void BackAction();
    // Closes unless a payment runs.
    void CloseAction();
    // Gives up on the payment (a wait for the dialog ran out): asks the terminal to cancel,
    // leaves the transaction's row for a person unless its end was stored, and closes.
    void Abandon();

    // The zul_trans row of the request whose end is not stored yet; 0 when none is open.
    int32_t OpenRequest() const { return fRequestID; }
    // The row of the last transaction this dialog ended (stored or left for a person); 0 none.
    int32_t LastRequest() const { return fLastRequestID; }
    // The automatic start of a document's payment that closes by itself found the terminal not
    // ready (running another transaction): the dialog closed with nothing asked.
    bool TerminalBusy() const { return fTerminalBusy; }
    const QString &PrintConfirm() const { return fPrintConfirm; }
    bool PaymentRunning() const;
    IZulFormTimer &TimerStart() const { return *fTimerStart; }
    IZulFormTimer &TimerPayment() const { return *fTimerPayment; }

    QLabel *lPrice = nullptr;
    QLineEdit *ePrice = nullptr;
    QPushButton *btnAccept = nullptr;
    QLabel *lStatus = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnBack = nullptr;
    QPushButton *btnCancelLast = nullptr;
    QPushButton *btnRefund = nullptr;
    QPushButton *btnClose = nullptr;

    QStringList LastTransaction;
    int32_t LastTerminalFormStatus = 0;
    int32_t LastTransactionType = 0;
    bool AutoRun = false;
    bool AutoClose = false;
    bool AutoResult = false;

protected:
    void showEvent(QShowEvent *lEvent) override;
    void closeEvent(QCloseEvent *lEvent) override;
    void keyPressEvent(QKeyEvent *lEvent) override;

private:
    void buildLayout();
    void Logs(const QString &S, bool lError);
    void Run(int32_t lType);
    bool startRequest(TZulPaymentTerminal &lTerminal, int32_t lType, double lAmount);
    bool tookRequest(TZulPaymentTerminal &lTerminal);
    void endRun();
    void tick();
    void copyDecision(TZulPaymentTerminal &lTerminal, TZulFiscalPrinter *lPrinter);
    void readPrompt(const QStringList &lPrompt);
    void signatureSlip(TZulPaymentTerminal &lTerminal, TZulFiscalPrinter *lPrinter);
    void endOfTransaction(TZulPaymentTerminal &lTerminal, TZulFiscalPrinter *lPrinter);
    void dataInput(const QString &lText, bool lCopyBranch, int32_t lTag);
    void finish();
    void autoClose();
    void failTick(const QString &lText);
    void waitForOperator(const QString &lQuestion);
    void settleOpenRequest(int32_t lState);
    std::shared_ptr<TZulFiscalPrinter> slipPrinter(TZulPaymentTerminal &lTerminal, bool &lMissing);
    void setStartControls(bool lEnabled);

    IZulTerminalFormHost &fHost;
    std::shared_ptr<TZulPaymentTerminal> fTerminal;
    const int32_t fDocument;
    std::unique_ptr<IZulFormTimer> fTimerStart;
    std::unique_ptr<IZulFormTimer> fTimerPayment;
    int32_t fTimerPaymentTag = 0;
    bool fPrintedSignature = false;
    bool fWaitForCopyQuestion = false;
    bool fSawFlow = false;  // the terminal reported the running payment's flow
    bool fTerminalBusy = false;
    QString fOperatorQuestion;  // the question the running payment last waited on
    QString fPrintConfirm = QStringLiteral("auto");
    int32_t fTransactionType = 0;
    QString lastSeq;
    int32_t fRequestID = 0;
    int32_t fLastRequestID = 0;
    bool fForceClose = false;
    bool fClosed = false;
};
