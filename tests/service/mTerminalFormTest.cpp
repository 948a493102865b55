// The card-payment dialog on the eService test terminal over loopback, its ticks driven by
// hand: the transaction's row on the disk before the request, the flow followed to its end,
// slips and copies, the operator's keys, and what is left for a person when the terminal
// stops answering.
#include "service/mTerminalForm.h"

#include "tests/peers/EServicePeer.h"
#include "database/ZulDatabases.h"
#include "tests/database/ZulDbTestServers.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "devices/terminal/ZulPaymentTerminal.h"
#include "tests/ZulTestApplication.h"
#include "service/uZulCardPayments.h"
#include "service/queue/uZulPrinterTables.h"
#include "platform/ZulProgramEnd.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using Flow = EServicePeer::Flow;
using Fault = EServicePeer::Fault;

const ::testing::Environment *const kApp = ::testing::AddGlobalTestEnvironment(new ZulTestApplication);

QString text(const char *lUtf8)
{
    return QString::fromUtf8(lUtf8);
}

// A timer that ticks only when the test fires it.
class HandTimer : public IZulFormTimer
{
public:
    explicit HandTimer(std::function<void()> lTick) : fTick(std::move(lTick)) {}
    void start() override { fActive = true; }
    void stop() override { fActive = false; }
    bool isActive() const override { return fActive; }
    bool fire()
    {
        if (!fActive)
            return false;
        fTick();
        return true;
    }

private:
    std::function<void()> fTick;
    bool fActive = false;
};

bool fire(IZulFormTimer &lTimer)
{
    return static_cast<HandTimer &>(lTimer).fire();
}

class TerminalFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        const std::optional<TQamDatabasesConnection> cdb = TestServerOrSkip(TTestServer::SQLite, fDir.path());
        ASSERT_TRUE(cdb);
        fDb = std::make_unique<TQamDatabase>(*cdb, false);
        TZulPrinterTables::CreateOrExtend(*fDb);
        ASSERT_TRUE(fPeer.startTcp());
        fTerminal = std::make_shared<TZulPaymentTerminal>();
        ASSERT_TRUE(fTerminal->Connect(QStringLiteral("eService"), QString(), QStringLiteral("127.0.0.1"), fPeer.port(),
                                       false))
            << fTerminal->LastErrorStr().toStdString();
        fPrinter = std::make_shared<TZulFiscalPrinter>();
        fPrinter->setLog([this](TObject *, const QString &S) {
            if (S.contains(QLatin1String("CardTransactionPrint")))
                ++fSlips;
        });
        ASSERT_TRUE(fPrinter->Connect(QStringLiteral("simulation"), QString(), QString(), 0, QString(), false, false,
                                      false));
        TZulCardServices services;
        services.Printer = [this] { return fPrinter; };
        services.InitPrinters = [] { return false; };
        services.Log = [this](const QString &S) { fLog.append(S); };
        services.Database = [this] { return fDb.get(); };
        services.Owner = QStringLiteral("run-a");
        services.ErrorBox = [this](const QString &S) { fErrorBoxes.append(S); };
        services.Confirm = [this](const QString &, const QString &) { return fConfirm; };
        fPayments = std::make_unique<TZulCardPayments>(services);
        fPayments->setTimers([](int32_t, std::function<void()> lTick) -> std::unique_ptr<IZulFormTimer> {
            return std::make_unique<HandTimer>(std::move(lTick));
        });
        fPeer.clearJournal();
    }

    void TearDown() override
    {
        fPayments.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TfTerminalForm *open(double lPrice, bool lAutoRun, bool lAutoClose, const char *lConfirm = "auto",
                         int32_t lType = 0, int32_t lDocument = 42)
    {
        EXPECT_TRUE(fPayments->showTerminalForm(fTerminal, lPrice, lAutoRun, lAutoClose, QString::fromUtf8(lConfirm),
                                                lType, lDocument));
        return fPayments->TerminalForm();
    }

    // The start tick, then payment ticks while the payment timer runs, at most lTicks.
    void runTicks(TfTerminalForm *lForm, int lTicks = 20)
    {
        QPointer<TfTerminalForm> form(lForm);
        fire(form->TimerStart());
        for (int i = 0; i < lTicks && form && fire(form->TimerPayment()); ++i) {
        }
    }

    // The request codes the terminal received, in order ("20" status, "21" charge, ...).
    QStringList codes() const
    {
        QStringList all;
        for (const EServicePeer::Frame &frame : fPeer.journal())
            all.append(frame.fields.value(0));
        return all;
    }

    QString column(int32_t lID, const char *lColumn)
    {
        return fDb->GetValueS(
            QStringLiteral("SELECT %1 FROM zul_trans WHERE id=%2").arg(QLatin1String(lColumn)).arg(lID), QStringLiteral("<none>"));
    }
    int32_t rows() { return fDb->GetValueI(QStringLiteral("SELECT count(*) FROM zul_trans"), -1); }
    int32_t lastRow() { return fDb->GetValueI(QStringLiteral("SELECT max(id) FROM zul_trans"), 0); }

    void key(QWidget *lForm, int lKey)
    {
        QKeyEvent press(QEvent::KeyPress, lKey, Qt::NoModifier);
        QCoreApplication::sendEvent(lForm, &press);
    }

    QTemporaryDir fDir;
    std::unique_ptr<TQamDatabase> fDb;
    EServicePeer fPeer;
    std::shared_ptr<TZulPaymentTerminal> fTerminal;
    std::shared_ptr<TZulFiscalPrinter> fPrinter;
    std::unique_ptr<TZulCardPayments> fPayments;
    QStringList fLog;
    QStringList fErrorBoxes;
    bool fConfirm = true;
    int fSlips = 0;
};

TEST_F(TerminalFormTest, AnAcceptedSaleIsRecordedAndClosesAnAutomaticDialog)
{
    TfTerminalForm *form = open(12.34, true, false);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(fPayments->LastTerminalFormStatus(), -1);
    EXPECT_EQ(form->ePrice->text(), QStringLiteral("12.34"));
    fire(form->TimerStart());
    // Ready, then the request's row, then the request.
    EXPECT_EQ(codes(), (QStringList{"20", "21"}));
    const int32_t id = form->OpenRequest();
    ASSERT_GT(id, 0);
    EXPECT_EQ(column(id, "trstate"), QStringLiteral("1"));
    EXPECT_EQ(column(id, "iddoc"), QStringLiteral("42"));
    EXPECT_EQ(column(id, "tamount"), QStringLiteral("12.34"));
    EXPECT_EQ(fPayments->LastTerminalFormStatus(), -2);
    EXPECT_FALSE(form->btnClose->isEnabled());
    EXPECT_TRUE(fTerminal->PaymentRunning());

    runTicks(form);
    EXPECT_EQ(fPayments->TerminalForm(), nullptr) << "accepted with AutoRun: the dialog closed";
    EXPECT_EQ(fPayments->LastTerminalFormStatus(), 0);
    EXPECT_EQ(fPayments->LastTerminalFormStatusStr(), QStringLiteral("Zaakceptowana"));
    EXPECT_EQ(fPayments->waitForTerminalEnd(), 0);
    EXPECT_EQ(fPayments->LastTerminalTransactionLogID(), id);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(column(id, "trstate"), QStringLiteral("0"));
    EXPECT_EQ(column(id, "termstatus"), QStringLiteral("0"));
    EXPECT_EQ(column(id, "trnumber"), QStringLiteral("000123"));
    EXPECT_EQ(column(id, "trsale"), QStringLiteral("12.34"));
    EXPECT_EQ(fPeer.chargeRequests(), 1);
    EXPECT_EQ(codes().count(QStringLiteral("22")), 1);
    EXPECT_FALSE(fTerminal->PaymentRunning());
    EXPECT_EQ(fSlips, 0) << "this terminal prints no slips";
}

TEST_F(TerminalFormTest, ARefusedSaleStaysOpenInRedAndKeepsItsResultWhenClosed)
{
    fPeer.setFlow(Flow::Refused);
    TfTerminalForm *form = open(5, true, false);
    runTicks(form);
    ASSERT_EQ(fPayments->TerminalForm(), form);
    EXPECT_EQ(form->lStatus->text(), QStringLiteral("Odrzucona"));
    EXPECT_TRUE(form->lStatus->styleSheet().contains(QLatin1String("red")));
    EXPECT_EQ(fTerminal->lastLogStr(), QStringLiteral("1#Odrzucona"));
    EXPECT_FALSE(form->AutoResult);
    EXPECT_TRUE(form->btnClose->isEnabled());
    const int32_t id = lastRow();
    EXPECT_EQ(column(id, "trheader"), QStringLiteral("3"));
    EXPECT_EQ(column(id, "termstatus"), QStringLiteral("1"));
    EXPECT_EQ(fPayments->LastTerminalFormStatusStr(), QStringLiteral("Odrzucona"));
    key(form, Qt::Key_Escape);
    EXPECT_EQ(fPayments->TerminalForm(), nullptr);
    EXPECT_EQ(fPayments->LastTerminalFormStatus(), 1);
}

TEST_F(TerminalFormTest, SlipsTheCopyAnswerAndTheSignatureSlipArePrintedOnce)
{
    fTerminal->setPrintTransaction(true);
    fPeer.setFlow(Flow::CopyPrompt);
    TfTerminalForm *form = open(20, true, false, " TAK ");
    EXPECT_EQ(form->PrintConfirm(), QStringLiteral("true"));
    runTicks(form);
    EXPECT_EQ(fPayments->TerminalForm(), nullptr);
    EXPECT_EQ(fPayments->LastTerminalFormStatus(), 0);
    // The terminal's copy question answered OK once; the end slip and its copy printed.
    EXPECT_EQ(codes().count(QStringLiteral("23")), 1);
    EXPECT_EQ(fSlips, 2);
    EXPECT_EQ(fTerminal->lastLogStr(), QStringLiteral("0#"));
}

TEST_F(TerminalFormTest, KeysNeverStartASecondSaleNorCloseARunningPayment)
{
    TfTerminalForm *form = open(7.5, false, false);
    QPointer<TfTerminalForm> alive(form);
    fire(form->TimerStart());
    EXPECT_TRUE(codes().isEmpty()) << "without AutoRun nothing starts";
    key(form, Qt::Key_Return);
    EXPECT_EQ(fPeer.chargeRequests(), 1);
    for (const int k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        key(form, k);
    form->AcceptAction();
    form->RefundAction();
    ASSERT_TRUE(alive);
    EXPECT_EQ(fPeer.chargeRequests(), 1);
    while (fire(form->TimerPayment())) {
    }
    EXPECT_EQ(fPayments->LastTerminalFormStatus(), 0);
    ASSERT_TRUE(alive) << "without AutoRun or AutoClose the dialog stays";
    key(form, Qt::Key_Escape);
    EXPECT_EQ(fPayments->TerminalForm(), nullptr);
    EXPECT_EQ(fPeer.chargeRequests(), 1);
}

TEST_F(TerminalFormTest, StartsThatAskNothingOfTheTerminal)
{
    const struct Case
    {
        const char *name;
        double price;
        int32_t type;
        bool confirm;
    } cases[] = {
        {"a zero amount", 0, 0, true},
        {"a negative amount", -3, 0, true},
        {"a refund not confirmed", 5, 3, false},
        {"a reversal not confirmed", 5, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fPeer.clearJournal();
        fConfirm = c.confirm;
        TfTerminalForm *form = open(c.price, true, false, "auto", c.type);
        ASSERT_NE(form, nullptr);
        fire(form->TimerStart());
        EXPECT_FALSE(codes().contains(QStringLiteral("21")));
        EXPECT_TRUE(form->btnAccept->isEnabled());
        EXPECT_EQ(rows(), 0);
        form->CloseAction();
        EXPECT_EQ(fPayments->LastTerminalFormStatus(), -5);
    }
}

TEST_F(TerminalFormTest, ARequestThatCannotBeStoredIsNeverSent)
{
    fDb->ExecSQL(QStringLiteral("DROP TABLE zul_trans"));
    TfTerminalForm *form = open(9, true, false);
    fire(form->TimerStart());
    EXPECT_EQ(fPeer.chargeRequests(), 0);
    EXPECT_TRUE(form->lStatus->text().startsWith(text("Błąd (TermPool 0x940): "))) << form->lStatus->text().toStdString();
    EXPECT_TRUE(form->btnClose->isEnabled());
}

// A request whose reply is lost may have started the sale: the terminal's status says.
TEST_F(TerminalFormTest, ABeginWithoutAReplyIsReadBackFromTheTerminal)
{
    const struct Case
    {
        const char *name;
        Fault fault;
        int32_t state;
        int32_t status;
    } cases[] = {
        // The terminal took the sale and only its reply was spoiled: the payment goes on.
        {"spoiled reply", Fault::BadLrc, ZulCardState::Ended, 0},
        // The terminal never took it: nothing was charged.
        {"no reply", Fault::Silent, ZulCardState::NotStarted, -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fPeer.setFaultOn(QStringLiteral("21"), c.fault);
        runTicks(open(3, true, false));
        const int32_t id = lastRow();
        EXPECT_EQ(column(id, "trstate"), QString::number(c.state));
        EXPECT_EQ(fPayments->LastTerminalFormStatus(), c.status);
        if (fPayments->TerminalForm())
            fPayments->TerminalForm()->CloseAction();
    }
    EXPECT_EQ(fPeer.chargeRequests(), 2);
}

TEST_F(TerminalFormTest, ATerminalThatStopsAnsweringLeavesThePaymentForAPerson)
{
    TfTerminalForm *form = open(11, true, false);
    fire(form->TimerStart());
    const int32_t id = form->OpenRequest();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(fire(form->TimerPayment()));  // status 1: the card
    fPeer.setFault(Fault::Silent, 0);
    ASSERT_TRUE(fire(form->TimerPayment()));
    EXPECT_TRUE(form->lStatus->text().startsWith(text("Błąd komunikacji: (0x93) ")));
    EXPECT_FALSE(form->TimerPayment().isActive());
    EXPECT_EQ(column(id, "trstate"), QString::number(ZulCardState::Unknown));
    EXPECT_EQ(form->LastRequest(), id);
    // The link stays: the terminal may still be charging.
    EXPECT_FALSE(fTerminal->Disconnect());
    form->CloseAction();
    EXPECT_EQ(fPayments->LastTerminalFormStatus(), -5);
}

// A dialog that closes by itself (a document's payment, nobody at the screen) closes when a tick
// fails too, so whoever waits for it goes on.
TEST_F(TerminalFormTest, ADialogThatClosesByItselfClosesWhenTheTerminalStopsAnswering)
{
    TfTerminalForm *form = open(11, true, true);
    fire(form->TimerStart());
    const int32_t id = form->OpenRequest();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(fire(form->TimerPayment()));  // status 1: the card
    fPeer.setFault(Fault::Silent, 0);
    static_cast<void>(fire(form->TimerPayment()));
    EXPECT_FALSE(fPayments->FormOpen());
    EXPECT_EQ(fPayments->LastTerminalFormStatus(), -5);
    EXPECT_EQ(column(id, "trstate"), QString::number(ZulCardState::Unknown));
}

TEST_F(TerminalFormTest, AWaitThatRunsOutGivesThePaymentUpAndClosesTheDialog)
{
    // The wait on this thread never sleeps: its clock moves half the bound at each look.
    auto now = std::make_shared<int64_t>(0);
    fPayments->setWaitClock({[now] { return *now += TZulCardPayments::EndBoundMs / 2; }, [](int32_t) {}});
    TfTerminalForm *form = open(4, true, false);
    fire(form->TimerStart());
    const int32_t id = form->OpenRequest();
    ASSERT_GT(id, 0);
    // Nobody ticks the dialog: the wait ends at its bound.
    EXPECT_EQ(fPayments->waitForTerminalEnd(), -5);
    EXPECT_GE(*now, TZulCardPayments::EndBoundMs);
    EXPECT_EQ(fPayments->TerminalForm(), nullptr);
    EXPECT_EQ(column(id, "trstate"), QString::number(ZulCardState::Unknown));
    const EServicePeer::Frame last = fPeer.journal().last();
    EXPECT_EQ(last.fields.value(0), QStringLiteral("23"));
    EXPECT_EQ(last.fields.value(3), QStringLiteral("\\e")) << "the terminal is asked to cancel";
}

// The wait on the main thread serves the dialog's events as they come and never sleeps: the
// payment's ticks, queued as events, run inside it, and the wait ends with the dialog.
TEST_F(TerminalFormTest, TheWaitOnTheMainThreadServesTheDialogsEventsWithoutSleeping)
{
    auto sleeps = std::make_shared<int>(0);
    fPayments->setWaitClock({[] { return int64_t(0); }, [sleeps](int32_t) { ++*sleeps; }});
    TfTerminalForm *form = open(3, true, false);
    fire(form->TimerStart());
    ASSERT_GT(form->OpenRequest(), 0);
    QTimer::singleShot(0, form, [this, form] { runTicks(form); });
    EXPECT_EQ(fPayments->waitForTerminalEnd(), 0);
    EXPECT_EQ(fPayments->TerminalForm(), nullptr);
    EXPECT_EQ(*sleeps, 0);
    EXPECT_EQ(fPeer.chargeRequests(), 1);
}

// Off the main thread (a document's card payment) the wait ends when the dialog closes and,
// with a dialog left open, when the program's end is asked for; it never sleeps on its clock.
TEST_F(TerminalFormTest, AWaitOffTheMainThreadEndsWithTheDialogOrWithTheProgramsEnd)
{
    auto sleeps = std::make_shared<int>(0);
    fPayments->setWaitClock({[] { return int64_t(0); }, [sleeps](int32_t) { ++*sleeps; }});
    bool closed = false;
    std::thread waiter([this, &closed] { closed = fPayments->waitWhileOpen(); });
    runTicks(open(3, true, false));
    waiter.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(fPayments->TerminalForm(), nullptr);

    ASSERT_NE(open(4, false, false), nullptr);
    waiter = std::thread([this, &closed] { closed = fPayments->waitWhileOpen(); });
    ZulAskProgramEnd();
    waiter.join();
    ZulForgetProgramEnd();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(fPayments->FormOpen());
    EXPECT_EQ(*sleeps, 0);
}

// The dialog's exchanges with the terminal run off the main thread, which serves its events
// meanwhile: the driver's clock is never read there, and the terminal's first reply, held
// until an event of the main thread lets it go, comes long before the driver gives it up.
TEST_F(TerminalFormTest, TheTerminalsExchangesLeaveTheMainThreadServingEvents)
{
    const std::thread::id main = std::this_thread::get_id();
    auto readOnMain = std::make_shared<std::atomic<int>>(0);
    ZulDriverClock clock = ZulDriverClock::system();
    clock.nowMs = [main, readOnMain, now = clock.nowMs] {
        if (std::this_thread::get_id() == main)
            ++*readOnMain;
        return now();
    };
    fTerminal->Terminal()->SetClock(clock);
    fPeer.setFault(Fault::Held, 1, 60000);
    TfTerminalForm *form = open(3, true, false);
    bool heldWhileServed = false;
    QTimer::singleShot(0, form, [&] {
        heldWhileServed = fPeer.waitUntilHolding(std::chrono::seconds(30));
        fPeer.release();
    });
    runTicks(form);
    EXPECT_TRUE(heldWhileServed);
    EXPECT_EQ(fPayments->LastTerminalFormStatus(), 0);
    EXPECT_EQ(fPeer.chargeRequests(), 1);
    EXPECT_EQ(*readOnMain, 0);
}

TEST_F(TerminalFormTest, OneDialogAtATime)
{
    TfTerminalForm *form = open(1, false, false);
    EXPECT_FALSE(fPayments->showTerminalForm(fTerminal, 2, false, false, QString(), 0));
    std::atomic<bool> fromWorker{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        fromWorker = fPayments->showTerminalForm(fTerminal, 2, false, false, QString(), 0);
        done = true;
    });
    // The worker hands the opening to this thread and waits for it.
    while (!done)
        QCoreApplication::processEvents();
    worker.join();
    EXPECT_TRUE(fromWorker) << "called off the main thread it answers true whatever happened";
    EXPECT_EQ(fPayments->TerminalForm(), form);
    EXPECT_EQ(form->ePrice->text(), QStringLiteral("1.00"));
}

TEST_F(TerminalFormTest, TheCopyAnswerOfTheCallersText)
{
    const struct
    {
        const char *given;
        const char *answer;
    } cases[] = {{" TAK ", "true"}, {"yes", "true"}, {"1", "true"}, {"True", "true"}, {"0", "false"},
                 {"nie", "false"}, {"NO", "false"}, {"maybe", "auto"}, {"", "auto"}};
    for (const auto &c : cases)
        EXPECT_EQ(TfTerminalForm::PrintConfirmOf(QString::fromUtf8(c.given)), QString::fromUtf8(c.answer)) << c.given;
}

TEST_F(TerminalFormTest, StatusTextsOfTheLastDialog)
{
    const struct
    {
        int32_t status;
        const char *text;
    } cases[] = {{0, "Zaakceptowana"}, {1, "Odrzucona"}, {2, "Brak połączenia"}, {7, "Przerwano"},
                 {-6, "Nieznana"},      {-5, "Nieznana"}, {1499, "Nieznana"}};
    for (const auto &c : cases)
        EXPECT_EQ(TZulCardPayments::StatusText(c.status), text(c.text)) << c.status;
    EXPECT_EQ(fPayments->LastTerminalFormStatus(), -6);
}

TEST_F(TerminalFormTest, ATerminalWithDataToFetchGetsOneBatchReadBeforeTheSale)
{
    fPeer.setIdleStatus(13);
    TfTerminalForm *form = open(6, true, false);
    fire(form->TimerStart());
    EXPECT_EQ(codes(), (QStringList{"20", "25", "20"}));
    EXPECT_TRUE(form->lStatus->text().startsWith(text("Urządzenie nie jest gotowe do transakcji!!\r\n")));
    EXPECT_TRUE(form->lStatus->text().endsWith(QStringLiteral(" (13)")));
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(form->btnClose->isEnabled());
}

// A document's dialog, which closes by itself, finds the terminal running another transaction:
// it closes at once with nothing asked, so that its document can wait for the terminal.
TEST_F(TerminalFormTest, ADocumentsDialogThatFindsTheTerminalBusyClosesWithNothingAsked)
{
    fPeer.setIdleStatus(1);
    TfTerminalForm *form = open(6, true, true);
    ASSERT_NE(form, nullptr);
    fire(form->TimerStart());
    EXPECT_EQ(codes(), QStringList{"20"});
    EXPECT_EQ(fPayments->TerminalForm(), nullptr) << "the dialog closed";
    EXPECT_EQ(fPayments->LastTerminalFormStatus(), -5);
    EXPECT_EQ(rows(), 0);
}

// With the copy answer left to the operator, each question the payment waits on is named in
// the main log once, however many ticks it waits, with the way a client answers it.
TEST_F(TerminalFormTest, AQuestionLeftToTheOperatorIsLoggedOnceWithHowToAnswerIt)
{
    fTerminal->setPrintTransaction(true);
    fPeer.setFlow(Flow::CopyPrompt);
    TfTerminalForm *form = open(20, true, false, "auto");
    const auto waiting = [this](const char *lQuestion) {
        return fLog.count(text("Terminal: Płatność kartą czeka na odpowiedź operatora: ") + text(lQuestion) +
                          text(" (TERMINAL_BUTTON#OK lub TERMINAL_BUTTON#CANCEL)"));
    };
    runTicks(form, 8);
    ASSERT_EQ(fPayments->TerminalForm(), form);
    EXPECT_EQ(waiting("Czy wydrukować kopie/potwierdzenie?"), 1) << qPrintable(fLog.join(QLatin1Char('\n')));
    EXPECT_EQ(codes().count(QStringLiteral("23")), 0) << "nobody answered yet";

    form->OkAction();
    for (int i = 0; i < 8 && fire(form->TimerPayment()); ++i) {
    }
    ASSERT_EQ(fPayments->TerminalForm(), form);
    EXPECT_EQ(waiting("Czy wydrukować potwierdzenie?"), 1) << qPrintable(fLog.join(QLatin1Char('\n')));
    EXPECT_EQ(waiting("Czy wydrukować kopie/potwierdzenie?"), 1);
    form->CancelAction();
    for (int i = 0; i < 8 && fPayments->TerminalForm() && fire(form->TimerPayment()); ++i) {
    }
    EXPECT_EQ(fPayments->LastTerminalFormStatus(), 0);
    EXPECT_EQ(fSlips, 1) << "the end slip, no copy";
}

} // namespace
