// The card-payment dialog's layout, its timers' ticks and its buttons.
#include "service/mTerminalForm.h"

#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "devices/terminal/ZulPaymentTerminal.h"
#include "core/ZulUtils.h"

#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <exception>

namespace {

const QString kOk = QStringLiteral("\\n");
const QString kCancel = QStringLiteral("\\e");
const QString kBack = QStringLiteral("\\b");
const QString kUnexpected = QStringLiteral("Błąd (TermPool 0x940): ");

class TEventLoopTimer : public IZulFormTimer
{
public:
    TEventLoopTimer(int32_t lIntervalMs, std::function<void()> lTick)
    {
        fTimer.setInterval(lIntervalMs);
        QObject::connect(&fTimer, &QTimer::timeout, std::move(lTick));
    }
    void start() override { fTimer.start(); }
    void stop() override { fTimer.stop(); }
    bool isActive() const override { return fTimer.isActive(); }

private:
    QTimer fTimer;
};

QPushButton *button(QWidget *lParent, const char *lName, const QString &lText, const QRect &lPlace, bool lEnabled)
{
    auto *b = new QPushButton(lText, lParent);
    b->setObjectName(QLatin1String(lName));
    b->setGeometry(lPlace);
    b->setEnabled(lEnabled);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QFont tahoma(int lPixels, bool lBold)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(lPixels);
    font.setBold(lBold);
    return font;
}

} // namespace

TZulFormTimerFactory ZulEventLoopTimers()
{
    return [](int32_t lIntervalMs, std::function<void()> lTick) -> std::unique_ptr<IZulFormTimer> {
        return std::make_unique<TEventLoopTimer>(lIntervalMs, std::move(lTick));
    };
}

TfTerminalForm::TfTerminalForm(IZulTerminalFormHost &lHost, std::shared_ptr<TZulPaymentTerminal> lTerminal,
                               int32_t lDocument, const TZulFormTimerFactory &lTimers)
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), fHost(lHost), fTerminal(std::move(lTerminal)),
      fDocument(lDocument)
{
    setAttribute(Qt::WA_DeleteOnClose);
    fTimerStart = lTimers(TimerMs, [this] { StartTick(); });
    fTimerPayment = lTimers(TimerMs, [this] { PaymentTick(); });
    buildLayout();
}

TfTerminalForm::~TfTerminalForm() = default;

void TfTerminalForm::buildLayout()
{
    setWindowTitle(QStringLiteral("Płatność kartą płatniczą"));
    setFixedSize(565, 335);
    setFont(tahoma(13, false));
    lPrice = new QLabel(QStringLiteral("Wprowadź kwotę płatności:"), this);
    lPrice->setGeometry(8, 12, 260, 30);
    ePrice = new QLineEdit(QStringLiteral("0.00"), this);
    ePrice->setObjectName(QStringLiteral("ePrice"));
    ePrice->setAlignment(Qt::AlignRight);
    ePrice->setFont(tahoma(24, true));
    ePrice->setGeometry(270, 8, 170, 38);
    btnAccept = button(this, "btnAccept", QStringLiteral("Zatwiedź"), {448, 8, 109, 38}, true);
    lStatus = new QLabel(this);
    lStatus->setObjectName(QStringLiteral("lStatus"));
    lStatus->setAlignment(Qt::AlignCenter);
    lStatus->setWordWrap(true);
    lStatus->setFont(tahoma(21, true));
    lStatus->setGeometry(8, 60, 549, 59);
    btnOK = button(this, "btnOK", QStringLiteral("OK [F10]"), {8, 130, 179, 44}, false);
    btnCancel = button(this, "btnCancel", QStringLiteral("Anuluj [F9]"), {193, 130, 179, 44}, false);
    btnBack = button(this, "btnBack", QStringLiteral("Wróć [F8]"), {378, 130, 179, 44}, false);
    btnCancelLast = button(this, "btnCancelLast", QStringLiteral("Anuluj ostatnią transakcję"), {8, 190, 272, 40}, true);
    btnRefund = button(this, "btnRefund", QStringLiteral("Wykonaj zwrot środków"), {285, 190, 272, 40}, true);
    btnClose = button(this, "btnClose", QStringLiteral("Zamknij [ESC]"), {437, 290, 120, 36}, true);
    connect(btnAccept, &QPushButton::clicked, this, [this] { AcceptAction(); });
    connect(btnCancelLast, &QPushButton::clicked, this, [this] { CancelLastAction(); });
    connect(btnRefund, &QPushButton::clicked, this, [this] { RefundAction(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { OkAction(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelAction(); });
    connect(btnBack, &QPushButton::clicked, this, [this] { BackAction(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { CloseAction(); });
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

QString TfTerminalForm::PrintConfirmOf(const QString &lText)
{
    const QString text = lText.trimmed().toLower();
    for (const char *yes : {"yes", "tak", "1", "true"})
        if (text == QLatin1String(yes))
            return QStringLiteral("true");
    for (const char *no : {"no", "nie", "0", "false"})
        if (text == QLatin1String(no))
            return QStringLiteral("false");
    return QStringLiteral("auto");
}

void TfTerminalForm::Prepare(double lPrice, bool lAutoRun, bool lAutoClose, const QString &lPrintConfirm,
                             int32_t lTransactionType)
{
    ePrice->setText(TZulUtils::CorrectD2S(lPrice, 2));
    AutoRun = lAutoRun;
    AutoClose = lAutoClose;
    fPrintConfirm = PrintConfirmOf(lPrintConfirm);
    fTransactionType = lTransactionType;
}

bool TfTerminalForm::PaymentRunning() const
{
    return fTimerPayment->isActive() || fRequestID > 0;
}

// ---- Status line ----------------------------------------------------------------------------

void TfTerminalForm::Logs(const QString &S, bool lError)
{
    lStatus->setText(S);
    lStatus->setStyleSheet(lError ? QStringLiteral("color: red") : QStringLiteral("color: black"));
    if (fTerminal)
        fTerminal->setLastLogStr((lError ? QStringLiteral("1#") : QStringLiteral("0#")) + S);
}

// ---- Events ---------------------------------------------------------------------------------

void TfTerminalForm::showEvent(QShowEvent *lEvent)
{
    QWidget::showEvent(lEvent);
    fTimerStart->start();
}

// Closing is refused while a payment runs (the close button is off then), unless the payment
// is being given up.
void TfTerminalForm::closeEvent(QCloseEvent *lEvent)
{
    if (fClosed || (!fForceClose && !btnClose->isEnabled())) {
        lEvent->ignore();
        return;
    }
    fClosed = true;
    fTimerStart->stop();
    fTimerPayment->stop();
    if (fHost.LastTerminalFormStatus() < 0)
        fHost.setLastTerminalFormStatus(-5);
    fHost.TerminalFormClosed();
    lEvent->accept();
}

// Enter starts a sale only while the start button is on: never a second one while a payment
// runs or the copy question is open.
void TfTerminalForm::keyPressEvent(QKeyEvent *lEvent)
{
    switch (lEvent->key()) {
    case Qt::Key_F10: OkAction(); break;
    case Qt::Key_F9: CancelAction(); break;
    case Qt::Key_F8: BackAction(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: AcceptAction(); break;
    case Qt::Key_Escape: CloseAction(); break;
    default: QWidget::keyPressEvent(lEvent); return;
    }
    lEvent->accept();
}

// ---- Start ----------------------------------------------------------------------------------

void TfTerminalForm::StartTick()
{
    fTimerStart->stop();
    if (fTerminal && !fTerminal->Connected())
        static_cast<void>(fTerminal->AutoConnect());
    if (!fTerminal || !fTerminal->Connected()) {
        fHost.ShowMessageErrorThread(QStringLiteral("Nie udało się połączyć z terminalem płatniczym!"));
        close();
        return;
    }
    ePrice->setFocus();
    if (!AutoRun)
        return;
    if (fTransactionType == 1)
        CancelLastAction();
    else if (fTransactionType == 3)
        RefundAction();
    else
        AcceptAction();
}

void TfTerminalForm::AcceptAction()
{
    if (btnAccept->isEnabled())
        Run(0);
}

void TfTerminalForm::CancelLastAction()
{
    if (btnCancelLast->isEnabled() &&
        fHost.Confirm(QStringLiteral("Anulowanie transakcji"),
                      QStringLiteral("Czy na pewno chcesz anulować ostatnią transakcję? (Pamiętaj o wpisaniu jej "
                                     "wartości!)")))
        Run(1);
}

void TfTerminalForm::RefundAction()
{
    if (btnRefund->isEnabled() &&
        fHost.Confirm(QStringLiteral("Zwrot środków"),
                      QStringLiteral("Czy na pewno chcesz wykonać zwrot środków? (Pamiętaj o wpisaniu jej wartości!)")))
        Run(3);
}

// ---- Run ------------------------------------------------------------------------------------

void TfTerminalForm::Run(int32_t lType)
{
    Logs(QString(), true);
    const double amount = TZulUtils::CorrectS2D(ePrice->text(), 2);
    if (amount <= 0 || PaymentRunning())
        return;
    if (fTerminal) {
        bool missing = false;
        static_cast<void>(slipPrinter(*fTerminal, missing));
        if (missing) {
            Logs(TZulFiscalPrinterBase::NoLinkText() + QStringLiteral(" (0x92)"), true);
            return;
        }
    }
    fHost.setLastTerminalFormStatus(-2);
    btnOK->setEnabled(false);
    btnCancel->setEnabled(false);
    btnBack->setEnabled(false);
    setStartControls(false);
    try {
        if (fTerminal && !fTerminal->Connected())
            static_cast<void>(fTerminal->AutoConnect());
        if (!fTerminal || !fTerminal->Connected()) {
            Logs(TZulPaymentTerminal::NoLinkText() + QStringLiteral(" (0x901)"), true);
        } else if (startRequest(*fTerminal, lType, amount)) {
            fPrintedSignature = false;
            fWaitForCopyQuestion = false;
            fSawFlow = false;
            fOperatorQuestion.clear();
            btnClose->setEnabled(false);
            fTimerPayment->start();
        } else if (fTerminalBusy) {
            // A document's payment waits for no person: the document is tried again later.
            close();
        }
    } catch (const std::exception &e) {
        fHost.LogPrinter(QStringLiteral("  ") + kUnexpected + ZulErrorText(e));
        Logs(kUnexpected + ZulErrorText(e), true);
        finish();
        autoClose();
    }
    endRun();
}

// The terminal ready, the request's row on the disk, then the request. True when the
// terminal runs the transaction.
bool TfTerminalForm::startRequest(TZulPaymentTerminal &lTerminal, int32_t lType, double lAmount)
{
    int32_t status = -1;
    QString desc;
    QString seq;
    if (!lTerminal.fncStatus(status, desc, seq, nullptr)) {
        Logs(QStringLiteral("Błąd komunikacji: (0x902) ") + lTerminal.LastErrorStr(), true);
        return false;
    }
    if (status == 13) {
        static_cast<void>(lTerminal.fncBatchRead());
        if (!lTerminal.fncStatus(status, desc, seq, nullptr)) {
            Logs(QStringLiteral("Błąd komunikacji: (0x918) ") + lTerminal.LastErrorStr(), true);
            return false;
        }
    }
    if (status != 0) {
        Logs(QStringLiteral("Urządzenie nie jest gotowe do transakcji!!\r\n") + desc + QStringLiteral(" (") +
                 QString::number(status) + QLatin1Char(')'),
             true);
        fTerminalBusy = AutoRun && AutoClose && fDocument > 0;
        return false;
    }
    fRequestID = fHost.BeginCardRequest(lType, lAmount, fDocument);
    QString failure;
    if (lType == 1) {
        if (lTerminal.fncReverseBegin(lAmount))
            return true;
        failure = QStringLiteral("Błąd komunikacji: (0x0391) ");
    } else if (lType == 3) {
        if (lTerminal.fncRefundBegin(lAmount))
            return true;
        failure = QStringLiteral("Błąd komunikacji: (0x0392) ");
    } else {
        if (lTerminal.fncBegin(lAmount))
            return true;
        failure = QStringLiteral("Błąd komunikacji: (0x0390) ");
    }
    failure += lTerminal.LastErrorStr();
    if (tookRequest(lTerminal)) {
        fHost.LogPrinter(QStringLiteral("Terminal: ") + failure + QStringLiteral(" - terminal prowadzi transakcję"));
        return true;
    }
    Logs(failure, true);
    return false;
}

// A request whose answer was lost may still have started the transaction: the terminal's
// status says. Ready means nothing was charged; no answer leaves the row for a person.
bool TfTerminalForm::tookRequest(TZulPaymentTerminal &lTerminal)
{
    int32_t status = -1;
    QString desc;
    QString seq;
    if (!lTerminal.fncStatus(status, desc, seq, nullptr)) {
        settleOpenRequest(ZulCardState::Unknown);
        return false;
    }
    if (status != 0)
        return true;
    settleOpenRequest(ZulCardState::NotStarted);
    return false;
}

void TfTerminalForm::endRun()
{
    if (fClosed)
        return;
    btnOK->setEnabled(false);
    btnCancel->setEnabled(false);
    btnBack->setEnabled(false);
    const bool idle = !fTimerPayment->isActive();
    btnClose->setEnabled(idle);
    setStartControls(idle);
    ePrice->setFocus();
}

void TfTerminalForm::setStartControls(bool lEnabled)
{
    ePrice->setEnabled(lEnabled);
    btnAccept->setEnabled(lEnabled);
    btnCancelLast->setEnabled(lEnabled);
    btnRefund->setEnabled(lEnabled);
}

// ---- Tick -----------------------------------------------------------------------------------

void TfTerminalForm::PaymentTick()
{
    fTimerPayment->stop();
    try {
        tick();
    } catch (const std::exception &e) {
        fHost.LogPrinter(QStringLiteral("  Błąd (TermPool 0x40): ") + ZulErrorText(e));
        Logs(kUnexpected + ZulErrorText(e), true);
        finish();
        autoClose();
    }
    if (!fClosed && !ePrice->isEnabled())
        fTimerPayment->start();
}

void TfTerminalForm::tick()
{
    TZulPaymentTerminal *terminal = fTerminal.get();
    if (!terminal || !terminal->Connected()) {
        failTick(TZulPaymentTerminal::NoLinkText() + QStringLiteral(" (0x91)"));
        return;
    }
    bool missing = false;
    const std::shared_ptr<TZulFiscalPrinter> printer = slipPrinter(*terminal, missing);
    if (missing) {
        static_cast<void>(terminal->fncDataInput(lastSeq, kCancel));
        failTick(TZulFiscalPrinterBase::NoLinkText() + QStringLiteral(" (0x992)"));
        return;
    }
    if (fWaitForCopyQuestion) {
        copyDecision(*terminal, printer.get());
        return;
    }
    int32_t status = -1;
    QString desc;
    QString seq;
    QStringList prompt;
    if (!terminal->fncStatus(status, desc, seq, &prompt)) {
        failTick(QStringLiteral("Błąd komunikacji: (0x93) ") + terminal->LastErrorStr());
        return;
    }
    if (!seq.isEmpty())
        lastSeq = seq;
    readPrompt(prompt);
    if (status == 10) {
        if (fPrintConfirm == QLatin1String("true")) {
            Logs(QStringLiteral("Czy wydrukować kopie/potwierdzenie? -  AUTO YES"), false);
            OkAction();
        } else if (fPrintConfirm == QLatin1String("false")) {
            Logs(QStringLiteral("Czy wydrukować kopie/potwierdzenie? -  AUTO NO"), false);
            CancelAction();
        } else {
            waitForOperator(QStringLiteral("Czy wydrukować kopie/potwierdzenie?"));
        }
    } else if (status == 5) {
        signatureSlip(*terminal, printer.get());
    } else if (status == 6) {
        endOfTransaction(*terminal, printer.get());
    } else if (status == 0 && fSawFlow) {
        // The terminal is ready again without an end this dialog read: whatever happened to
        // the payment is for a person to find out.
        failTick(QStringLiteral("Terminal zakończył transakcję bez wyniku - sprawdź terminal!"));
    }
    if (status != 0)
        fSawFlow = true;
}

void TfTerminalForm::readPrompt(const QStringList &lPrompt)
{
    if (lPrompt.size() < 5)
        return;
    Logs(lPrompt[4], false);
    const QString spec = lPrompt[3];
    const auto among = [&spec](std::initializer_list<const char *> lValues) {
        for (const char *value : lValues)
            if (spec == QLatin1String(value))
                return true;
        return false;
    };
    btnOK->setEnabled(among({"1", "3", "7"}));
    btnCancel->setEnabled(among({"2", "3", "7"}));
    btnBack->setEnabled(among({"4", "5", "7"}));
}

// Status 5: the record so far, and its slip for the signature once per payment. A record the
// terminal would not give prints no slip.
void TfTerminalForm::signatureSlip(TZulPaymentTerminal &lTerminal, TZulFiscalPrinter *lPrinter)
{
    int32_t type = 0;
    int32_t result = 0;
    QString desc;
    QStringList record;
    const bool read = lTerminal.fncEnd(type, result, desc, &record);
    LastTransactionType = type;
    if (read && lPrinter && lTerminal.PrintTransaction() && !fPrintedSignature) {
        lTerminal.PrintTransactionData(type, 2, 0, record, *lPrinter);
        fPrintedSignature = true;
    }
}

// Status 6: the end record, stored before anything else is done with it.
void TfTerminalForm::endOfTransaction(TZulPaymentTerminal &lTerminal, TZulFiscalPrinter *lPrinter)
{
    int32_t type = 0;
    int32_t result = 0;
    QString desc;
    QStringList record;
    if (!lTerminal.fncEnd(type, result, desc, &record)) {
        failTick(QStringLiteral("Błąd komunikacji: (0x95) ") + lTerminal.LastErrorStr());
        return;
    }
    const TZulCardEnd end{type, 0, record, result};
    fHost.CompleteCardRequest(fRequestID, end);
    fLastRequestID = fRequestID;
    fRequestID = 0;
    LastTerminalFormStatus = result;
    LastTransactionType = type;
    Logs(desc, result != 0);
    AutoResult = result == 0;
    fHost.setLastTerminalFormStatus(result);

    int32_t status = -1;
    QString statusText;
    QString seq;
    QStringList prompt;
    if (!lTerminal.fncStatus(status, statusText, seq, &prompt)) {
        failTick(QStringLiteral("Błąd komunikacji: (0x96) ") + lTerminal.LastErrorStr());
        return;
    }
    if (status == 13 && !lTerminal.fncBatchRead()) {
        failTick(QStringLiteral("Błąd komunikacji: (0x97) ") + lTerminal.LastErrorStr());
        return;
    }
    LastTransaction = record;
    if (!lTerminal.PrintTransaction() || !lPrinter) {
        finish();
        autoClose();
        return;
    }
    lTerminal.PrintTransactionData(type, 0, fHost.LastTerminalFormStatus(), record, *lPrinter);
    if (fPrintConfirm == QLatin1String("true")) {
        Logs(QStringLiteral("Czy wydrukować potwierdzenie? -  AUTO YES"), false);
        fTimerPaymentTag = CopyPrint;
    } else if (fPrintConfirm == QLatin1String("false")) {
        Logs(QStringLiteral("Czy wydrukować potwierdzenie? -  AUTO NO"), false);
        fTimerPaymentTag = CopySkip;
    } else {
        Logs(QStringLiteral("Czy wydrukować potwierdzenie?"), false);
        btnOK->setEnabled(true);
        btnCancel->setEnabled(true);
        waitForOperator(QStringLiteral("Czy wydrukować potwierdzenie?"));
    }
    fWaitForCopyQuestion = true;
}

// Nobody may see the dialog (a service without a display): the main log says, once a
// question, that the payment waits and how a client answers.
void TfTerminalForm::waitForOperator(const QString &lQuestion)
{
    if (fOperatorQuestion == lQuestion)
        return;
    fOperatorQuestion = lQuestion;
    fHost.LogPrinter(QStringLiteral("Terminal: Płatność kartą czeka na odpowiedź operatora: ") + lQuestion +
                     QStringLiteral(" (TERMINAL_BUTTON#OK lub TERMINAL_BUTTON#CANCEL)"));
}

void TfTerminalForm::copyDecision(TZulPaymentTerminal &lTerminal, TZulFiscalPrinter *lPrinter)
{
    if (fTimerPaymentTag != CopyPrint && fTimerPaymentTag != CopySkip)
        return;
    const bool print = fTimerPaymentTag == CopyPrint;
    fWaitForCopyQuestion = false;
    fTimerPaymentTag = 0;
    if (print && lPrinter)
        lTerminal.PrintTransactionData(LastTransactionType, 1, LastTerminalFormStatus, LastTransaction, *lPrinter);
    finish();
    Logs(QString(), false);
    autoClose();
}

// ---- Buttons of a running payment -----------------------------------------------------------

void TfTerminalForm::OkAction()
{
    if (btnOK->isEnabled())
        dataInput(kOk, true, CopyPrint);
}

void TfTerminalForm::CancelAction()
{
    if (btnCancel->isEnabled())
        dataInput(kCancel, true, CopySkip);
}

void TfTerminalForm::BackAction()
{
    if (btnBack->isEnabled())
        dataInput(kBack, false, 0);
}

void TfTerminalForm::dataInput(const QString &lText, bool lCopyBranch, int32_t lTag)
{
    if (lCopyBranch && fWaitForCopyQuestion) {
        fTimerPaymentTag = lTag;
        return;
    }
    if (fTerminal && fTerminal->fncDataInput(lastSeq, lText)) {
        btnOK->setEnabled(false);
        btnCancel->setEnabled(false);
        btnBack->setEnabled(false);
    } else {
        Logs(QStringLiteral("Błąd komunikacji:") + (fTerminal ? fTerminal->LastErrorStr() : QString()), true);
    }
}

void TfTerminalForm::CloseAction()
{
    close();
}

void TfTerminalForm::Abandon()
{
    if (fClosed)
        return;
    fTimerStart->stop();
    if (fRequestID > 0 && fTerminal)
        static_cast<void>(fTerminal->fncDataInput(lastSeq, kCancel));
    finish();
    fForceClose = true;
    close();
}

// ---- Ends -----------------------------------------------------------------------------------

// The payment is over for this dialog: a request whose end it did not store is left for a
// person, since the terminal may have charged.
void TfTerminalForm::finish()
{
    fTimerPayment->stop();
    settleOpenRequest(ZulCardState::Unknown);
    btnOK->setEnabled(false);
    btnCancel->setEnabled(false);
    btnBack->setEnabled(false);
    btnClose->setEnabled(true);
    setStartControls(true);
    ePrice->setFocus();
}

// A tick that failed ends the payment; a dialog that closes by itself closes then too, since
// nobody may be at its screen to close it and its caller waits for it.
void TfTerminalForm::failTick(const QString &lText)
{
    Logs(lText, true);
    finish();
    autoClose();
}

void TfTerminalForm::settleOpenRequest(int32_t lState)
{
    if (fRequestID <= 0)
        return;
    fLastRequestID = fRequestID;
    fRequestID = 0;
    try {
        fHost.SettleCardRequest(fLastRequestID, lState);
    } catch (const std::exception &e) {
        fHost.LogPrinter(QStringLiteral("  ") + kUnexpected + ZulErrorText(e));
    }
}

void TfTerminalForm::autoClose()
{
    if ((AutoResult && AutoRun) || AutoClose)
        close();
}

// The printer for the slips when the terminal prints them: the current one, the printers
// set up again when there is none; lMissing when there is still none.
std::shared_ptr<TZulFiscalPrinter> TfTerminalForm::slipPrinter(TZulPaymentTerminal &lTerminal, bool &lMissing)
{
    lMissing = false;
    if (!lTerminal.PrintTransaction())
        return nullptr;
    std::shared_ptr<TZulFiscalPrinter> printer = fHost.Printer();
    if (!printer) {
        static_cast<void>(fHost.InitPrinters());
        printer = fHost.Printer();
    }
    lMissing = !printer;
    return printer;
}
