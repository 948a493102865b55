#include "framework/ZulAlerts.h"
#include "framework/ZulAppTitle.h"

#include "platform/ZulShell.h"
#include "tests/framework/ZulTestApp.h"

#include <QAbstractEventDispatcher>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace ZulTest;

namespace {

// What the desktop was asked to open, and on which thread.
class LauncherProbe
{
public:
    LauncherProbe()
    {
        fPrevious = ZulShell::SetLauncher([this](const QUrl &lTarget) {
            opened.append(lTarget.toString());
            threads.push_back(QThread::currentThread());
            return true;
        });
    }
    ~LauncherProbe() { ZulShell::SetLauncher(fPrevious); }
    LauncherProbe(const LauncherProbe &) = delete;
    LauncherProbe &operator=(const LauncherProbe &) = delete;

    QStringList opened;
    std::vector<QThread *> threads;

private:
    ZulShell::Launcher fPrevious;
};

// A notification centre that is there or not, and keeps what it was asked to show.
class FakeNotifications : public TZulNotificationCentre
{
public:
    explicit FakeNotifications(bool lAvailable, QStringList &lShown) : fAvailable(lAvailable), fShown(lShown) {}
    bool Available() override { return fAvailable; }
    void Show(const QString &lTitle, const QString &lBody) override { fShown.append(lTitle + QLatin1Char('|') + lBody); }

private:
    bool fAvailable;
    QStringList &fShown;
};

// The freedesktop notification service of the test's own: answers every Notify call and
// writes down its application name, id to replace, summary, body and display time.
class RecordingNotificationService : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &lMessage, const QDBusConnection &lConnection) override
    {
        if (lMessage.member() != QLatin1String("Notify"))
            return false;
        const QVariantList a = lMessage.arguments();
        {
            std::lock_guard lock(fMutex);
            fCalls.append(QStringLiteral("%1|%2|%3|%4|%5")
                              .arg(a.value(0).toString(), a.value(1).toString(), a.value(3).toString(),
                                   a.value(4).toString(), a.value(7).toString()));
        }
        lConnection.send(lMessage.createReply(QVariant::fromValue(quint32(1))));
        return true;
    }
    QStringList calls()
    {
        std::lock_guard lock(fMutex);
        return fCalls;
    }

private:
    std::mutex fMutex;
    QStringList fCalls;
};

// A bus of the test's own (a dbus-daemon it starts) with the recording service on it.
class NotificationBus
{
public:
    NotificationBus()
    {
        fDaemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address=1")});
        if (!fDaemon.waitForStarted(30000) || !fDaemon.waitForReadyRead(30000))
            return;
        fAddress = QString::fromUtf8(fDaemon.readLine()).trimmed();
        QDBusConnection service = QDBusConnection::connectToBus(fAddress, kConnection);
        fReady = service.isConnected() && service.registerService(QStringLiteral("org.freedesktop.Notifications"))
                 && service.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &fService);
    }
    ~NotificationBus()
    {
        QDBusConnection::disconnectFromBus(kConnection);
        fDaemon.terminate();
        fDaemon.waitForFinished(5000);
    }
    NotificationBus(const NotificationBus &) = delete;
    NotificationBus &operator=(const NotificationBus &) = delete;

    bool ready() const { return fReady; }
    const QString &address() const { return fAddress; }
    QStringList calls() { return fService.calls(); }

private:
    static inline const QString kConnection = QStringLiteral("zul-test-notification-service");
    QProcess fDaemon;
    QString fAddress;
    RecordingNotificationService fService;
    bool fReady = false;
};

TAlertSystem alertOf(int32_t lType, const QString &lMsg1)
{
    TAlertSystem alert;
    alert.fType = lType;
    alert.fMsg1 = lMsg1;
    return alert;
}

QString describe(const TfZulMessage *lBox)
{
    return QStringLiteral("box %1/%2: %3").arg(lBox->windowTitle()).arg(lBox->IconIndex()).arg(lBox->Msg->text());
}

void runOnWorker(const std::function<void()> &lWork)
{
    std::thread worker(lWork);
    worker.join();
}

} // namespace

// ---- The queue ---------------------------------------------------------------------------------

TEST(TZulAlertQueue, RefusesAnAlertIdenticalToOneStillQueued)
{
    alignas(8) static char senderA, senderB;
    auto *const from = reinterpret_cast<TObject *>(&senderA);
    auto *const other = reinterpret_cast<TObject *>(&senderB);
    const auto base = [from] {
        TAlertSystem alert = alertOf(atError, QStringLiteral("Błąd drukarki"));
        alert.fFrom = from;
        alert.fMsg6 = QStringLiteral("kod");
        return alert;
    };
    const struct Case
    {
        const char *what;
        std::function<void(TAlertSystem &)> change;
        bool queued;
    } cases[] = {
        {"the same alert", [](TAlertSystem &) {}, false},
        {"another time only", [](TAlertSystem &a) { a.fTime = 1.0; }, false},
        {"another sender", [other](TAlertSystem &a) { a.fFrom = other; }, true},
        {"a page", [other](TAlertSystem &a) { a.fPage = other; }, true},
        {"another type", [](TAlertSystem &a) { a.fType = atWarning; }, true},
        {"the text in other case", [](TAlertSystem &a) { a.fMsg1 = QStringLiteral("błąd drukarki"); }, true},
        {"another last text", [](TAlertSystem &a) { a.fMsg6 = QStringLiteral("kod2"); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TZulAlertQueue queue;
        ASSERT_TRUE(queue.Send(base()));
        queue.Send(alertOf(atInformation, QStringLiteral("później")));
        TAlertSystem alert = base();
        c.change(alert);
        EXPECT_EQ(queue.Send(alert), c.queued);
        EXPECT_EQ(queue.Count(), c.queued ? 3 : 2);
    }
}

TEST(TZulAlertQueue, ServesInQueuingOrderAndTakesAnAlertAgainOnceItWasRemoved)
{
    TZulAlertQueue queue;
    const TDateTime before = Now();
    ASSERT_TRUE(queue.Send(alertOf(atError, QStringLiteral("pierwszy"))));
    ASSERT_TRUE(queue.Send(alertOf(atError, QStringLiteral("drugi"))));

    TAlertSystem first;
    ASSERT_TRUE(queue.First(first));
    EXPECT_EQ(first.fMsg1, QStringLiteral("pierwszy"));
    EXPECT_GE(first.fTime, before);
    EXPECT_FALSE(queue.Send(alertOf(atError, QStringLiteral("pierwszy")))) << "still queued while it is served";

    queue.RemoveFirst();
    ASSERT_TRUE(queue.First(first));
    EXPECT_EQ(first.fMsg1, QStringLiteral("drugi"));
    EXPECT_TRUE(queue.Send(alertOf(atError, QStringLiteral("pierwszy"))));
    EXPECT_EQ(queue.Count(), 2);

    queue.Close();
    EXPECT_TRUE(queue.Closed());
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_FALSE(queue.First(first));
    EXPECT_FALSE(queue.Send(alertOf(atError, QStringLiteral("po zamknięciu"))));
    queue.RemoveFirst();
}

TEST(TZulDesktopNotifications, IsUnavailableWithoutABus)
{
    TZulDesktopNotifications centre(QStringLiteral("unix:path=/nonexistent/zul-test-bus"));
    EXPECT_FALSE(centre.Available());
    centre.Show(QStringLiteral("Tytuł"), QStringLiteral("Treść"));
}

TEST(TZulDesktopNotifications, ShowsThroughTheNotificationServiceOnItsBus)
{
    NotificationBus bus;
    if (!bus.ready())
        GTEST_SKIP() << "dbus-daemon is needed to run a bus of the test's own";
    const QString savedName = ZulApplicationTitle();
    SetZulApplicationTitle(QStringLiteral("Zul Test"));
    {
        TZulDesktopNotifications centre(bus.address());
        EXPECT_TRUE(centre.Available());
        centre.Show(QStringLiteral("Tytuł"), QStringLiteral("Treść powiadomienia"));
        EXPECT_TRUE(WaitUntil([&bus] { return !bus.calls().isEmpty(); }));
    }
    SetZulApplicationTitle(savedName);
    // The application's name, no notification replaced, the service's own display time.
    EXPECT_EQ(bus.calls(), QStringList{QStringLiteral("Zul Test|0|Tytuł|Treść powiadomienia|-1")});
}

// ---- The application tick ----------------------------------------------------------------------

TEST(ZulAppTimer, RunsEvery250msOnlyOnceTheHomeWindowWasBuiltFromMain)
{
    const struct Case
    {
        bool mainForm;
        bool running;
    } cases[] = {{true, true}, {false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mainForm ? "with @Main" : "without @Main");
        StartedApp started({.developer = false, .mainForm = c.mainForm, .mainFormXml = {}, .files = {}});
        EXPECT_EQ(started.app->TimerInterval(), 250);
        EXPECT_EQ(started.app->TimerEnabled(), c.running);
        EXPECT_EQ(started.app->TimerTag(), 0);
    }
}

// With no alert waiting the ticks of four periods come together at their end: every tick
// still comes, in its order, while the program wakes a quarter as often. An alert queued
// meanwhile is served at the end of the period running, not of the four.
TEST(ZulAppTimer, IdleTicksComeInFoursAndAnAlertCutsTheWaitShort)
{
    StartedApp started;
    // Each time the event loop wakes; the ticks of one wake-up share its number.
    int wakeUps = 0;
    QObject counting;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &counting,
                     [&wakeUps] { ++wakeUps; });
    QElapsedTimer clock;
    clock.start();
    struct Tick
    {
        int32_t Tag;
        qint64 Ms;  // since the start
        int WakeUp;
    };
    std::vector<Tick> ticks;
    started.hooks->onRunTimer = [&](int32_t lTick) { ticks.push_back({lTick, clock.elapsed(), wakeUps}); };
    started.app->setTimerInterval(60);
    ASSERT_TRUE(WaitUntil([&] { return ticks.size() >= 9; }));
    // The first tick comes alone, then fours: a group's ticks at one wake-up, the wake-ups
    // four periods apart (the timer is set again as each wake-up begins).
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(ticks[i].Tag, ticks.front().Tag + int32_t(i));
    EXPECT_NE(ticks[1].WakeUp, ticks[0].WakeUp);
    for (size_t group = 1; group + 3 < 9; group += 4) {
        EXPECT_EQ(ticks[group + 3].WakeUp, ticks[group].WakeUp) << "one wake-up for a group";
        const size_t before = group == 1 ? 0 : group - 4;
        EXPECT_GE(ticks[group].Ms - ticks[before].Ms, 4 * 60 - 30) << "four periods between wake-ups";
    }

    // Periods long enough that the alert is queued early in the first of four.
    started.app->setTimerInterval(1000);
    const int32_t armed = ticks.back().Tag;
    ASSERT_TRUE(WaitUntil([&] { return ticks.back().Tag > armed; }));
    LauncherProbe launcher;
    const int32_t lastBefore = ticks.back().Tag;
    TZulApp *app = started.app.get();
    runOnWorker([app] { app->SendMessageAlert(nullptr, nullptr, atExecute, QStringLiteral("https://example.invalid/b")); });
    ASSERT_TRUE(WaitUntil([&] { return !launcher.opened.isEmpty(); }));
    EXPECT_LT(started.app->TimerTag() - lastBefore, 4) << "served before the four periods ended";
}

TEST(ZulAppTimer, CarriesOutAlertsFromWorkerThreadsInOrderOnTheMainThreadOneAtEachTick)
{
    StartedApp started;
    LauncherProbe launcher;
    QStringList scripts;
    std::vector<QThread *> scriptThreads;
    started.app->setScriptRunner([&](const QString &lCode) {
        scripts.append(lCode);
        scriptThreads.push_back(QThread::currentThread());
    });

    // Each tick's RunTimer sees what that tick's alert did.
    std::vector<std::pair<int32_t, QString>> served;
    std::set<TfZulMessage *> seen;
    int scriptsSeen = 0;
    int opensSeen = 0;
    started.hooks->onRunTimer = [&](int32_t lTick) {
        for (TfZulMessage *box : OpenBoxes()) {
            if (seen.insert(box).second)
                served.emplace_back(lTick, describe(box));
        }
        for (; opensSeen < launcher.opened.size(); ++opensSeen)
            served.emplace_back(lTick, QStringLiteral("open ") + launcher.opened[opensSeen]);
        for (; scriptsSeen < scripts.size(); ++scriptsSeen)
            served.emplace_back(lTick, QStringLiteral("script ") + scripts[scriptsSeen]);
    };
    started.app->setTimerInterval(5);

    TZulApp *app = started.app.get();
    runOnWorker([app] {
        app->ShowMessageError(QStringLiteral("Pierwszy"));
        app->ShowMessageInfo(QStringLiteral("Drugi"));
        app->SendMessageAlert(nullptr, nullptr, atExecute, QStringLiteral("https://example.invalid/a"));
        app->SendMessageAlert(nullptr, nullptr, atScript, QStringLiteral("ShowMessage('x');"));
        app->ShowMessageAlert(QStringLiteral("Trzeci"));
    });
    EXPECT_TRUE(OpenBoxes().empty()) << "a worker never shows a box itself";
    EXPECT_EQ(app->AlertCount(), 5);

    ASSERT_TRUE(WaitUntil([&] { return served.size() >= 5; }));
    const QStringList expected = {
        QStringLiteral("box Błąd/1: Pierwszy"),
        QStringLiteral("box Uwaga/0: Drugi"),
        QStringLiteral("open https://example.invalid/a"),
        QStringLiteral("script ShowMessage('x');"),
        QStringLiteral("box Uwaga/3: Trzeci"),
    };
    ASSERT_EQ(served.size(), 5u);
    for (size_t i = 0; i < served.size(); ++i) {
        EXPECT_EQ(served[i].second, expected[static_cast<qsizetype>(i)]);
        EXPECT_EQ(served[i].first, served[0].first + static_cast<int32_t>(i)) << "one alert per tick";
    }
    ASSERT_EQ(launcher.threads.size(), 1u);
    EXPECT_EQ(launcher.threads[0], qApp->thread());
    ASSERT_EQ(scriptThreads.size(), 1u);
    EXPECT_EQ(scriptThreads[0], qApp->thread());
    EXPECT_EQ(app->AlertCount(), 0);
}

TEST(ZulAppTimer, RunTimerCountsEveryTickFromOneWhetherOrNotAnAlertWasServed)
{
    StartedApp started({.developer = false, .mainForm = false, .mainFormXml = {}, .files = {}});
    LauncherProbe launcher;
    std::vector<int32_t> ticks;
    started.hooks->onRunTimer = [&](int32_t lTick) { ticks.push_back(lTick); };
    started.app->SendMessageAlert(nullptr, nullptr, 301, QStringLiteral("https://example.invalid/x"));
    started.app->SendMessageAlert(nullptr, nullptr, 999, QStringLiteral("nic"));

    for (int i = 0; i < 10; ++i)
        started.app->TimerTick();

    EXPECT_EQ(ticks, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(started.app->TimerTag(), 10);
    EXPECT_EQ(started.app->AlertCount(), 0) << "unknown types disappear";
    EXPECT_TRUE(launcher.opened.isEmpty());
    EXPECT_TRUE(OpenBoxes().empty());
}

TEST(ZulAppTimer, TheSameErrorQueuedTwiceShowsOnceAndAgainAfterItWasShown)
{
    StartedApp started({.developer = false, .mainForm = false, .mainFormXml = {}, .files = {}});
    const QString text = QStringLiteral("Brak papieru");
    started.app->ShowMessageErrorThread(text);
    started.app->ShowMessageErrorThread(text);
    EXPECT_EQ(started.app->AlertCount(), 1);

    started.app->TimerTick();
    started.app->TimerTick();
    EXPECT_EQ(OpenBoxes().size(), 1u);

    started.app->ShowMessageErrorThread(text);
    started.app->TimerTick();
    EXPECT_EQ(OpenBoxes().size(), 2u);
}

TEST(ZulAppTimer, BoxAlertsShowTheirTextWithTheDefaultTitleAndIconWithoutWaiting)
{
    const struct Case
    {
        int32_t type;
        QString msg1, msg2, msg3, msg4;
        QString title;
        int32_t icon;
        QString text;
    } cases[] = {
        {atInformation, QStringLiteral("Informacja"), {}, {}, {}, QStringLiteral("Uwaga"), 0, QStringLiteral("Informacja")},
        {atError, QStringLiteral("Błąd"), {}, {}, {}, QStringLiteral("Błąd"), 1, QStringLiteral("Błąd")},
        {atWarning, QStringLiteral("Ostrzeżenie"), {}, {}, {}, QStringLiteral("Uwaga"), 3, QStringLiteral("Ostrzeżenie")},
        {atDatabaseLost, {}, {}, {}, {}, QStringLiteral("Błąd"), 1,
         QStringLiteral("Utracono połączenie z bazą danych! Uruchom ponownie program gdy odzyskasz połączenie z siecią.")},
        {atReconnecting, {}, {}, {}, {}, QStringLiteral("Błąd"), 1,
         QStringLiteral("Trwa wznawianie połączenia. Funkcja chwilowo niedostępna!")},
        // A question whose dialog type and buttons are no numbers still shows its message.
        {atQuestion, QStringLiteral("Pytanie"), QStringLiteral("Treść"), QStringLiteral("abc"), QStringLiteral("x"),
         QStringLiteral("Pytanie"), 0, QStringLiteral("Treść")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        StartedApp started({.developer = false, .mainForm = false, .mainFormXml = {}, .files = {}});
        started.app->SendMessageAlert(nullptr, nullptr, c.type, c.msg1, c.msg2, c.msg3, c.msg4);
        started.app->TimerTick();
        const std::vector<TfZulMessage *> boxes = OpenBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]->windowTitle(), c.title);
        EXPECT_EQ(boxes[0]->IconIndex(), c.icon);
        EXPECT_EQ(boxes[0]->Msg->text(), c.text);
        EXPECT_EQ(VisibleButtons(boxes[0]), QStringList{QStringLiteral("btnOK")});
    }
}

TEST(ZulAppTimer, AQuestionIsShownOnceWhileFurtherTicksGoOnCallingRunTimer)
{
    StartedApp started;
    int32_t lastTick = 0;
    started.hooks->onRunTimer = [&](int32_t lTick) { lastTick = lTick; };
    started.app->setTimerInterval(5);

    int32_t openedAt = -1;
    size_t boxesWhileOpen = 0;
    int32_t alertsWhileOpen = -1;
    TZulApp *app = started.app.get();
    const auto answer = OnNextBox([&](TfZulMessage *lBox) {
        openedAt = lastTick;
        QPointer<TfZulMessage> box(lBox);
        auto *later = new QTimer(lBox);
        later->setInterval(2);
        QObject::connect(later, &QTimer::timeout, later, [&, box, later] {
            if (lastTick < openedAt + 5)
                return;
            later->stop();
            later->deleteLater();
            boxesWhileOpen = OpenBoxes().size();
            alertsWhileOpen = app->AlertCount();
            if (box)
                box->btnNo->click();
        });
        later->start();
    });
    runOnWorker([app] {
        app->MessageBoxThread(QStringLiteral("Pytanie"), QStringLiteral("Czy drukować?"), mtConfirmation, 3, QString(),
                              QString());
    });

    ASSERT_TRUE(WaitUntil([&] { return openedAt >= 0 && app->AlertCount() == 0; }));
    EXPECT_EQ(boxesWhileOpen, 1u);
    EXPECT_EQ(alertsWhileOpen, 1) << "the question stays queued until it is answered";
    EXPECT_TRUE(OpenBoxes().empty());
}

TEST(ZulAppTimer, AskAndExecuteOpensTheTargetOnlyWhenTheAnswerIsYes)
{
    const struct Case
    {
        const char *how;
        bool opened;
    } cases[] = {
        {"btnYes", true},
        {"btnNo", false},
        {"close button", false},
        {"Escape", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        StartedApp started({.developer = false, .mainForm = false, .mainFormXml = {}, .files = {}});
        LauncherProbe launcher;
        QString title, text;
        QStringList buttons;
        int32_t icon = -1;
        const auto answer = OnNextBox([&](TfZulMessage *lBox) {
            title = lBox->windowTitle();
            text = lBox->Msg->text();
            buttons = VisibleButtons(lBox);
            icon = lBox->IconIndex();
            const QString how = QString::fromLatin1(c.how);
            if (how == QLatin1String("close button")) {
                lBox->close();
            } else if (how == QLatin1String("Escape")) {
                lBox->reject();
            } else {
                lBox->findChild<QPushButton *>(how)->click();
            }
        });
        started.app->SendMessageAlert(nullptr, nullptr, atAskAndExecute, QStringLiteral("Otworzyć raport?"),
                                      QStringLiteral("Raport"), QStringLiteral("https://example.invalid/raport"));
        started.app->TimerTick();

        EXPECT_EQ(title, QStringLiteral("Raport"));
        EXPECT_EQ(text, QStringLiteral("Otworzyć raport?"));
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("btnYes"), QStringLiteral("btnNo")}));
        EXPECT_EQ(icon, 2);
        EXPECT_EQ(launcher.opened,
                  c.opened ? QStringList{QStringLiteral("https://example.invalid/raport")} : QStringList());
        EXPECT_EQ(started.app->AlertCount(), 0);
    }
}

TEST(ZulAppTimer, NotificationsGoToTheCentreOrFallBackToAnInformationBoxWhenAsked)
{
    const struct Case
    {
        bool available;
        QString fallback;
        QStringList shown;
        QString box;
    } cases[] = {
        {true, QStringLiteral("true"), {QStringLiteral("Wydruk|Paragon wydrukowany")}, {}},
        {false, QStringLiteral("true"), {}, QStringLiteral("Paragon wydrukowany")},
        {false, QStringLiteral("false"), {}, {}},
        {false, QStringLiteral("TRUE"), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(QString::number(c.available) + c.fallback));
        StartedApp started({.developer = false, .mainForm = false, .mainFormXml = {}, .files = {}});
        QStringList shown;
        started.app->setNotifications(std::make_unique<FakeNotifications>(c.available, shown));
        started.app->SendMessageAlert(nullptr, nullptr, atNotification, QStringLiteral("Wydruk"),
                                      QStringLiteral("Paragon wydrukowany"), c.fallback);
        started.app->TimerTick();
        EXPECT_TRUE(OpenBoxes().empty()) << "a fallback box waits for the next tick";
        started.app->TimerTick();

        EXPECT_EQ(shown, c.shown);
        const std::vector<TfZulMessage *> boxes = OpenBoxes();
        ASSERT_EQ(boxes.size(), c.box.isEmpty() ? 0u : 1u);
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0]->Msg->text(), c.box);
            EXPECT_EQ(boxes[0]->IconIndex(), 0);
        }
    }
}

TEST(ZulAppTimer, TheOrderlyCloseCallsBeforeCloseAndThenClosesTheHomeWindow)
{
    StartedApp started;
    int beforeCloses = 0;
    bool homeOpenInBeforeClose = false;
    started.hooks->onBeforeClose = [&] {
        ++beforeCloses;
        homeOpenInBeforeClose = started.home->isVisible();
    };
    TZulApp *app = started.app.get();
    runOnWorker([app] { app->Close(); });
    ASSERT_TRUE(started.home->isVisible());

    app->TimerTick();

    EXPECT_EQ(beforeCloses, 1);
    EXPECT_TRUE(homeOpenInBeforeClose);
    EXPECT_FALSE(started.home->isVisible());
}

TEST(ZulAppTimer, TerminateEndsTheMessageLoopWithoutBeforeClose)
{
    StartedApp started;
    int beforeCloses = 0;
    started.hooks->onBeforeClose = [&] { ++beforeCloses; };
    started.app->setTimerInterval(5);
    TZulApp *app = started.app.get();
    runOnWorker([app] { app->SendMessageAlert(nullptr, nullptr, atTerminate); });

    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &guard, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(10000);
    const int result = QApplication::exec();

    EXPECT_FALSE(timedOut);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(beforeCloses, 0);
    EXPECT_TRUE(started.home->isVisible());
}

TEST(ZulAppTimer, ShutdownDropsQueuedAlertsAndStopsTheTick)
{
    auto started = std::make_unique<StartedApp>();
    started->app->setTimerInterval(2);
    started->app->ShowMessageErrorThread(QStringLiteral("Nigdy niepokazany"));
    int ticksDuringEnd = 0;
    bool refusedDuringEnd = false;
    started->hooks->onBeforeEnd = [&] {
        TZulApp *app = APP;
        started->hooks->onRunTimer = [&](int32_t) { ++ticksDuringEnd; };
        runOnWorker([app] { app->ShowMessageErrorThread(QStringLiteral("Za późno")); });
        refusedDuringEnd = app->AlertCount() == 0;
        Spin(30);
    };
    started->app.reset();

    EXPECT_EQ(ticksDuringEnd, 0);
    EXPECT_TRUE(refusedDuringEnd);
    EXPECT_TRUE(OpenBoxes().empty());
}
