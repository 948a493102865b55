// Program entry, the main block: brings the application base object up, builds the home
// window and runs the message loop until the home window closes or the process is told to
// end (SIGTERM, SIGINT); then takes the program down in order.
#include "framework/ZulApp.h"
#include "framework/forms/ZulFormWait.h"
#include "framework/ZulWindowScriptWatch.h"
#include "platform/ZulEventLoop.h"
#include "platform/ZulOpenFileLimit.h"
#include "platform/ZulProgramEnd.h"
#include "platform/ZulRuntimeFolder.h"
#include "platform/ZulThreadStack.h"
#include "script/ZulScriptContext.h"
#include "service/uZulPrinter.h"

#include <QApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Descriptors the program holds without its table growing: a shop's crowd of clients and more.
constexpr uint64_t kReservedDescriptors = 4096;

int gSignalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    // A script running now, on the main thread too, stops at its next poll, so the loop
    // gets to the byte.
    TScriptContext::stopAllRuns();
    // Device waits end at once, so the loop is reached whatever a device is doing.
    ZulAskProgramEnd();
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[0], &byte, 1);
}

// SIGTERM and SIGINT stop the scripts running, take the orderly close (the window size
// stored) and end the message loop, so the program goes down in order. The handler only
// asks the scripts to stop and writes a byte; the loop reads it on the main thread.
void quitOnTerminationSignals(QCoreApplication &lApp)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read, &lApp);
    QObject::connect(notifier, &QSocketNotifier::activated, &lApp, [notifier] {
        notifier->setEnabled(false);
        if (APP)
            APP->CloseRun();
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// A machine without a display (a server, a service unit) runs on the offscreen platform
// rather than failing to start; an explicit QT_QPA_PLATFORM wins.
void useOffscreenWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Without TZ the C library looks at the system's zone file again at every reading of the
// local time, which the logs and the command servers do for every request; pinned to that
// file it is read once. A change of the machine's zone then takes a restart.
void readTheTimeZoneOnce()
{
    if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
}

// The tests of the running program shorten the bound of window scripts, so as not to wait it out.
void takeWindowScriptLimitOfTests()
{
    bool given = false;
    const int limitMs = qEnvironmentVariableIntValue("ZUL_TEST_WINDOW_SCRIPT_LIMIT_MS", &given);
    if (given && limitMs > 0)
        TZulWindowScriptWatch::setLimitMs(limitMs);
}

} // namespace

int main(int argc, char *argv[])
{
    // Scripts run on the main thread too: its stack may grow as far as a worker's.
    ZulGrowMainThreadStack();
    useOffscreenWithoutDisplay();
    readTheTimeZoneOnce();
    ZulUsePlainEventLoop();
    // Qt looks the runtime folder up while it starts: chosen first, it never has to guess
    // one and warn.
    ZulUseRuntimeFolder();
    // Each connection of the command servers holds a descriptor; their table is grown now,
    // while the program has one thread, for a crowd of clients connecting at once.
    ZulRaiseOpenFileLimit();
    ZulReserveDescriptors(kReservedDescriptors);
    QApplication qtApp(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zulPrinter"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZUL_VERSION));
    quitOnTerminationSignals(qtApp);
    takeWindowScriptLimitOfTests();

    // The home window outlives the application base object, which may still reach it
    // while it goes down.
    std::unique_ptr<TfHome> home;
    TZulApp::RegisterWaitForm([] { return new TfWait; });
    auto app = std::make_unique<TZulApp>(ZulAppClassOf<TQamFiscalPrinter>());
    if (!app->Initialized())
        return app->ExitCode();

    if (!app->OldSkin())
        app->setSkin(app->SkinName().isEmpty() ? QStringLiteral("Aqua Light Slate") : app->SkinName());
    home = std::make_unique<TfHome>();
    app->RunGUI(home.get());
    home->show();
    QTextStream(stdout) << app->INFO.NAME << ' ' << app->INFO.FULLVERSION << Qt::endl;

    const int result = QApplication::exec();
    app.reset();
    return result;
}
